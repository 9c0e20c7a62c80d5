// Jobs that run at once share the memory budget: a file is admitted when an
// estimate of what reading it needs fits beside the files being read, so that
// large files wait for each other instead of all being read into memory together.
// A file is always admitted when nothing else runs, so that it gets the whole
// budget, as it would alone. The reads themselves charge one shared budget; a read
// that the estimate let in but that passes it waits to be read again alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace cli {

class MemoryAdmission {
public:
    explicit MemoryAdmission(std::size_t budget) : budget_(budget) {}

    // Waits until `bytes` fit; returns what was taken (at most the budget).
    std::size_t admit(std::size_t bytes);
    // Waits until nothing else is admitted and takes the whole budget. Nothing
    // new is admitted while it waits, so that it is not starved.
    std::size_t admit_alone();
    void release(std::size_t taken);

    std::size_t in_use() const;

private:
    std::size_t budget_;
    std::size_t used_ = 0;
    std::size_t waiting_alone_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
};

// What reading a workbook of `file_size` bytes may hold: a zip package inflates
// to many times its size, a compound file is read whole and its table is about as big.
std::size_t estimated_need(std::uint64_t file_size, bool zip_package);

// Holds an admission for as long as it lives.
class Admitted {
public:
    Admitted(MemoryAdmission& admission, std::size_t bytes) : admission_(admission), taken_(admission.admit(bytes)) {}
    Admitted(const Admitted&) = delete;
    Admitted& operator=(const Admitted&) = delete;
    Admitted(Admitted&&) = delete;
    Admitted& operator=(Admitted&&) = delete;
    ~Admitted() { admission_.release(taken_); }

    // Gives the admission back and waits for the whole budget.
    void go_alone() {
        admission_.release(std::exchange(taken_, 0));
        taken_ = admission_.admit_alone();
    }

private:
    MemoryAdmission& admission_;
    std::size_t taken_;
};

}  // namespace cli
