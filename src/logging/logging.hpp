// A small logging facility: numbered levels with names, named loggers that
// hand their records up to the root logger, and handlers with formatters.
// Every call is safe from any thread.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

namespace levels {
inline constexpr int notset = 0;
inline constexpr int debug = 10;
inline constexpr int info = 20;
inline constexpr int warning = 30;
inline constexpr int error = 40;
inline constexpr int critical = 50;
}  // namespace levels

// Gives a level number its name; later calls rename it.
void add_level_name(int level, std::string name);
// The registered name, or "Level N" for a number without one.
std::string level_name(int level);

struct Record {
    int level = levels::notset;
    std::string level_name;
    std::string logger_name;
    std::string message;
};

using Formatter = std::function<std::string(const Record&)>;

// The message alone.
std::string format_message(const Record& record);
// "LEVEL:logger:message".
std::string format_prefixed(const Record& record);

class Handler {
public:
    Handler() = default;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    Handler(Handler&&) = delete;
    Handler& operator=(Handler&&) = delete;
    virtual ~Handler() = default;

    // Records below the handler's own level are not shown by it; without one it shows all.
    void set_level(std::optional<int> level);
    std::optional<int> level() const;
    void set_formatter(Formatter formatter);
    std::string format(const Record& record) const;

    // Called by the logger for each record that reaches this handler.
    void handle(const Record& record);

protected:
    virtual void emit(const Record& record) = 0;

private:
    mutable std::mutex mutex_;
    std::optional<int> level_;
    Formatter formatter_;
};

// Writes each formatted record as one line to a C stream (standard error unless
// told otherwise) and flushes it, so that no line waits in a buffer when the process ends.
class StreamHandler : public Handler {
public:
    explicit StreamHandler(std::FILE* stream = stderr) : stream_(stream) {}

protected:
    void emit(const Record& record) override;

private:
    std::FILE* stream_;
};

class Logger {
public:
    Logger(std::string name, Logger* parent);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    Logger(Logger&&) = delete;
    Logger& operator=(Logger&&) = delete;
    ~Logger() = default;

    const std::string& name() const { return name_; }
    Logger* parent() const { return parent_; }

    void set_level(std::optional<int> level);
    std::optional<int> level() const;
    // The logger's own level, else its nearest ancestor's.
    int effective_level() const;
    bool is_enabled_for(int level) const;

    void add_handler(std::shared_ptr<Handler> handler);
    void remove_handler(const std::shared_ptr<Handler>& handler);
    std::vector<std::shared_ptr<Handler>> handlers() const;
    void set_propagate(bool propagate);

    void log(int level, std::string_view message);
    void debug(std::string_view message) { log(levels::debug, message); }
    void info(std::string_view message) { log(levels::info, message); }
    void warning(std::string_view message) { log(levels::warning, message); }
    void error(std::string_view message) { log(levels::error, message); }
    void critical(std::string_view message) { log(levels::critical, message); }

private:
    std::string name_;
    Logger* parent_;
    std::optional<int> level_;
    std::vector<std::shared_ptr<Handler>> handlers_;
    bool propagate_ = true;
};

Logger& root_logger();
// The logger of that name, created on first use; dotted names nest ("a.b" is below "a").
Logger& get_logger(std::string_view name);

}  // namespace logging
