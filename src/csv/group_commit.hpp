// Commits the CSV files of a batch in groups on a thread that lives for the
// batch, while the next files convert. Each file gets what ReplacingFile::commit
// would give it, and nothing weaker: its bytes flushed to stable storage before
// it is renamed over its target, and its folder flushed after the rename. A
// group shares the waits: the files' flushes run at once, and a folder that
// takes several of them is flushed once after the last rename.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "csv/replacing_file.hpp"

namespace csv {

class GroupCommitter {
public:
    // Called on the committer's thread once the file's commit is over (or at
    // once, in order, for work without a file): `failure` is what commit() would
    // have thrown, null when the file is in place; `seconds` the group's commit.
    using Done = std::function<void(const std::exception_ptr& failure, double seconds)>;

    // At most `waiting` files wait at once (each holds a file open); at most
    // `flushers` flushes run at once.
    explicit GroupCommitter(std::size_t waiting = 64, std::size_t flushers = 64);
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    GroupCommitter(GroupCommitter&&) = delete;
    GroupCommitter& operator=(GroupCommitter&&) = delete;
    // Commits what waits, then ends the thread.
    ~GroupCommitter();

    // Queues `file` (null for work that has nothing to commit) and `done`, which
    // is called after the `done` of everything queued before. Waits while the
    // queue is full.
    void add(std::unique_ptr<ReplacingFile> file, Done done);

    // Returns once everything queued has been committed and its `done` called.
    void finish();

private:
    struct Work {
        std::unique_ptr<ReplacingFile> file;
        Done done;
    };

    // Threads that flush with the committer's, each started when a group first needs it and
    // kept for the batch.
    class Helpers;

    void run();
    void commit_group(std::vector<Work>& group);

    std::size_t waiting_;
    std::unique_ptr<Helpers> helpers_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable taken_;
    std::deque<Work> queue_;
    bool busy_ = false;  // the thread holds a group
    bool stop_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace csv
