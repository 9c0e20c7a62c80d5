// A log handler that hands each record, unformatted, to a console's queue.
#pragma once

#include <memory>

#include "logging/logging.hpp"
#include "status/log_queue.hpp"

namespace status {

class QueueHandler : public logging::Handler {
public:
    explicit QueueHandler(std::shared_ptr<LogQueue> log_queue);

    // Shared with the console, so a record already on its way stays valid
    // whichever of the two goes first.
    const std::shared_ptr<LogQueue> log_queue;

protected:
    // Any thread; only touches the queue.
    void emit(const logging::Record& record) override;
};

}  // namespace status
