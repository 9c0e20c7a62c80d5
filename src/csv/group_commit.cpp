#include "csv/group_commit.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "platform/replace_file.hpp"

namespace csv {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Runs a step for every index of a round on its threads and the caller's. A thread is
// started when a round first has work for it: a batch of small files rarely needs more
// than one or two, and under Wine each costs about a megabyte of page faults to start.
class GroupCommitter::Helpers {
public:
    using Step = std::function<void(std::size_t)>;

    explicit Helpers(std::size_t threads) : most_(threads - 1) {}
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    Helpers(Helpers&&) = delete;
    Helpers& operator=(Helpers&&) = delete;
    ~Helpers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Returns once `step` has run for every index below `count`.
    void run(std::size_t count, const Step& step) {
        {
            const std::lock_guard lock(mutex_);
            step_ = &step;
            count_ = count;
            next_ = 0;
            ++round_;
        }
        // As many helpers as the round has work for besides this thread's. A new one
        // sees the round begun and joins it without being woken.
        const std::size_t wanted = std::min(count == 0 ? 0 : count - 1, most_);
        for (std::size_t i = 0; i < std::min(wanted, threads_.size()); ++i) {
            start_.notify_one();
        }
        while (threads_.size() < wanted) {
            threads_.emplace_back([this] { help(); });
        }
        take(step, count);
        std::unique_lock lock(mutex_);
        // Every index is taken; wait for the helpers still at theirs.
        done_.wait(lock, [this] { return busy_ == 0; });
        step_ = nullptr;
        count_ = 0;
    }

private:
    void take(const Step& step, std::size_t count) {
        for (std::size_t i; (i = next_.fetch_add(1)) < count;) {
            step(i);
        }
    }

    void help() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) {
                return;
            }
            seen = round_;
            if (step_ == nullptr) {
                continue;  // woke after the round was over
            }
            const Step& step = *step_;
            const std::size_t count = count_;
            ++busy_;
            lock.unlock();
            take(step, count);
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const Step* step_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t busy_ = 0;
    std::uint64_t round_ = 0;
    bool stop_ = false;
    std::size_t most_;
    std::vector<std::thread> threads_;  // touched by the caller of run() only
};

GroupCommitter::GroupCommitter(std::size_t waiting, std::size_t flushers)
    : waiting_(std::max<std::size_t>(waiting, 1)),
      helpers_(std::make_unique<Helpers>(std::max<std::size_t>(flushers, 1))),
      thread_([this] { run(); }) {}

GroupCommitter::~GroupCommitter() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void GroupCommitter::add(std::unique_ptr<ReplacingFile> file, Done done) {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [this] { return queue_.size() < waiting_; });
    queue_.push_back({std::move(file), std::move(done)});
    lock.unlock();
    queued_.notify_one();
}

void GroupCommitter::finish() {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void GroupCommitter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        // Whatever waits now is one group: the files that came while the last group committed.
        std::vector<Work> group(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        busy_ = true;
        lock.unlock();
        taken_.notify_all();
        commit_group(group);
        lock.lock();
        busy_ = false;
        taken_.notify_all();
    }
}

void GroupCommitter::commit_group(std::vector<Work>& group) {
    const auto start = Clock::now();
    std::vector<std::exception_ptr> failures(group.size());
    helpers_->run(group.size(), [&](std::size_t i) {
        if (group[i].file) {
            try {
                group[i].file->flush_bytes();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    });
    // Renamed in order, each folder flushed once after its last rename.
    std::map<std::filesystem::path, std::vector<std::size_t>> renamed;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!group[i].file || failures[i]) {
            continue;
        }
        try {
            group[i].file->rename();
            renamed[group[i].file->target().parent_path()].push_back(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    for (const auto& [folder, files] : renamed) {
        const std::error_code error = platform::flush_folder(folder);
        for (const std::size_t i : files) {
            try {
                group[i].file->folder_flushed(error);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::size_t i = 0; i < group.size(); ++i) {
        group[i].file.reset();  // a file that failed takes its temporary file with it
        if (group[i].done) {
            group[i].done(failures[i], seconds);
        }
    }
}

}  // namespace csv
