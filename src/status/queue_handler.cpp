/*
 * Copies each emitted record into the shared queue; formatting is left to whoever takes it out.
 */
#include "status/queue_handler.hpp"

#include <utility>

namespace status {

QueueHandler::QueueHandler(std::shared_ptr<LogQueue> log_queue) : log_queue(std::move(log_queue)) {}

void QueueHandler::emit(const logging::Record& record) {
    log_queue->put(record);
}

}  // namespace status
