/*
 * Keeps one process-wide tree of named loggers below a root, a table of level names, and handlers
 * that filter and format records. Logger::log checks the effective level, found by walking up
 * parents to the first logger with a level of its own, then builds one Record and hands it to this
 * logger's handlers and, while propagate is on, to each ancestor's. One recursive lock guards the
 * tree, the level names and dispatch; each handler has its own lock for its level and formatter.
 */
#include "logging/logging.hpp"

#include <cstdio>
#include <map>
#include <utility>

namespace logging {
namespace {

// One lock serialises configuration and dispatch, so that the lines that the
// handlers of one record write stay together when threads log at once.
// It is recursive because a handler may itself log.
std::recursive_mutex& tree_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<int, std::string>& level_names() {
    static std::map<int, std::string> names{
        {levels::notset, "NOTSET"},   {levels::debug, "DEBUG"}, {levels::info, "INFO"},
        {levels::warning, "WARNING"}, {levels::error, "ERROR"}, {levels::critical, "CRITICAL"},
    };
    return names;
}

struct Manager {
    Logger root{"root", nullptr};
    std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
};

Manager& manager() {
    // A function-local static is built on first call, so a logger looked up while other files are
    // still being initialised finds the manager ready.
    static Manager instance;
    return instance;
}

}  // namespace

void add_level_name(int level, std::string name) {
    const std::scoped_lock lock(tree_mutex());
    level_names()[level] = std::move(name);
}

std::string level_name(int level) {
    const std::scoped_lock lock(tree_mutex());
    const auto& names = level_names();
    if (const auto it = names.find(level); it != names.end()) {
        return it->second;
    }
    return "Level " + std::to_string(level);
}

std::string format_message(const Record& record) {
    return record.message;
}

std::string format_prefixed(const Record& record) {
    std::string text;
    // The 2 is for the two colons: level INFO, logger root and a 5-byte message reserve 4 + 4 + 5
    // + 2 = 15 bytes.
    text.reserve(record.level_name.size() + record.logger_name.size() + record.message.size() + 2);
    text.append(record.level_name).append(":").append(record.logger_name).append(":").append(record.message);
    return text;
}

void Handler::set_level(std::optional<int> level) {
    const std::scoped_lock lock(mutex_);
    level_ = level;
}

std::optional<int> Handler::level() const {
    const std::scoped_lock lock(mutex_);
    return level_;
}

void Handler::set_formatter(Formatter formatter) {
    const std::scoped_lock lock(mutex_);
    formatter_ = std::move(formatter);
}

std::string Handler::format(const Record& record) const {
    Formatter formatter;
    {
        // The formatter is copied under the lock and called after it is released, so a concurrent
        // set_formatter cannot swap it mid-call, and a formatter may use this handler without
        // blocking on its non-recursive mutex.
        const std::scoped_lock lock(mutex_);
        formatter = formatter_;
    }
    return formatter ? formatter(record) : format_message(record);
}

void Handler::handle(const Record& record) {
    const auto threshold = level();
    // No level means no filter; with level 30, a record at 20 is dropped and one at 30 passes.
    if (threshold && record.level < *threshold) {
        return;
    }
    emit(record);
}

void StreamHandler::emit(const Record& record) {
    std::string line = format(record);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

Logger::Logger(std::string name, Logger* parent) : name_(std::move(name)), parent_(parent) {}

void Logger::set_level(std::optional<int> level) {
    const std::scoped_lock lock(tree_mutex());
    level_ = level;
}

std::optional<int> Logger::level() const {
    const std::scoped_lock lock(tree_mutex());
    return level_;
}

int Logger::effective_level() const {
    const std::scoped_lock lock(tree_mutex());
    // With no level set anywhere up to the root, the result is notset (0), which enables every
    // level.
    for (const Logger* logger = this; logger != nullptr; logger = logger->parent_) {
        if (logger->level_) {
            return *logger->level_;
        }
    }
    return levels::notset;
}

bool Logger::is_enabled_for(int level) const {
    return level >= effective_level();
}

void Logger::add_handler(std::shared_ptr<Handler> handler) {
    const std::scoped_lock lock(tree_mutex());
    handlers_.push_back(std::move(handler));
}

void Logger::remove_handler(const std::shared_ptr<Handler>& handler) {
    const std::scoped_lock lock(tree_mutex());
    std::erase(handlers_, handler);
}

std::vector<std::shared_ptr<Handler>> Logger::handlers() const {
    const std::scoped_lock lock(tree_mutex());
    return handlers_;
}

void Logger::set_propagate(bool propagate) {
    const std::scoped_lock lock(tree_mutex());
    propagate_ = propagate;
}

void Logger::log(int level, std::string_view message) {
    // The lock is held through all handlers, and is_enabled_for and level_name take it again,
    // which is why it is recursive.
    const std::scoped_lock lock(tree_mutex());
    if (!is_enabled_for(level)) {
        return;
    }
    const Record record{level, level_name(level), name_, std::string(message)};
    // Ancestors' levels are not checked here, only each handler's own; a logger with propagate off
    // stops the walk after its own handlers.
    for (Logger* logger = this; logger != nullptr; logger = logger->propagate_ ? logger->parent_ : nullptr) {
        for (const auto& handler : logger->handlers_) {
            handler->handle(record);
        }
    }
}

Logger& root_logger() {
    return manager().root;
}

Logger& get_logger(std::string_view name) {
    // The root is never stored in the map, so both spellings must be caught before the lookup.
    if (name.empty() || name == "root") {
        return root_logger();
    }
    const std::scoped_lock lock(tree_mutex());
    auto& loggers = manager().loggers;
    if (const auto it = loggers.find(name); it != loggers.end()) {
        return *it->second;
    }
    // Dotted names nest: the parent of "a.b" is "a", created on the way.
    const auto dot = name.rfind('.');
    // A leading dot (".a") or no dot puts the logger under the root; "a.b.c" first creates "a",
    // then "a.b", by recursion under the same lock.
    Logger& parent = (dot == std::string_view::npos || dot == 0) ? root_logger() : get_logger(name.substr(0, dot));
    auto [it, inserted] = loggers.emplace(std::string(name), std::make_unique<Logger>(std::string(name), &parent));
    return *it->second;
}

}  // namespace logging
