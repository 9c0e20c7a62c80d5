// A log handler that keeps every record it gets, for looking at afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logging/logging.hpp"

namespace test_support {

class CaptureHandler : public logging::Handler {
public:
    std::vector<logging::Record> records() const {
        const std::scoped_lock lock(mutex_);
        return records_;
    }

protected:
    void emit(const logging::Record& record) override {
        const std::scoped_lock lock(mutex_);
        records_.push_back(record);
    }

private:
    mutable std::mutex mutex_;
    std::vector<logging::Record> records_;
};

// A logger of its own for one test, whose records stop at the capture handler.
// Like the program's loggers it passes INFO and above: DEBUG records (which
// reading read a part) are for developers.
class CapturedLogger {
public:
    explicit CapturedLogger(const std::string& name, int level = logging::levels::info)
        : logger_(logging::get_logger(name)), handler_(std::make_shared<CaptureHandler>()) {
        logger_.set_level(level);
        logger_.set_propagate(false);
        logger_.add_handler(handler_);
    }
    CapturedLogger(const CapturedLogger&) = delete;
    CapturedLogger& operator=(const CapturedLogger&) = delete;
    ~CapturedLogger() { logger_.remove_handler(handler_); }

    logging::Logger& logger() { return logger_; }
    std::vector<logging::Record> records() const { return handler_->records(); }

private:
    logging::Logger& logger_;
    std::shared_ptr<CaptureHandler> handler_;
};

}  // namespace test_support
