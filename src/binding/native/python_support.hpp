#pragma once

// Helpers shared by the parts of zyrt._native: arrays that own native
// vectors and checks for Ctrl-C (which also pass on a stage's progress); and,
// for every entry point, prepare_exception_state.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "exception_state.hpp"

namespace zyrt::binding {

// A numpy array over a native vector's memory, without a copy: the array
// owns the vector from now on.
template <typename T>
pybind11::array_t<T> owning_array(std::vector<T>&& values, std::vector<pybind11::ssize_t> shape) {
    auto held = std::make_unique<std::vector<T>>(std::move(values));
    T* const data = held->data();
    pybind11::capsule owner(held.get(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
    held.release();  // the capsule owns it now
    return pybind11::array_t<T>(std::move(shape), data, owner);
}

template <typename T>
pybind11::array_t<T> owning_array(std::vector<T>&& values) {
    const auto size = static_cast<pybind11::ssize_t>(values.size());
    return owning_array(std::move(values), {size});
}

// Raises a pending KeyboardInterrupt (or whatever a signal handler raised)
// as error_already_set. Takes the interpreter lock for the check.
inline void check_signals() {
    pybind11::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
}

// check_signals for a long native stage that runs without the interpreter
// lock and calls this often: the lock is asked for at most every 50 ms, so
// that other Python threads are not held up, and Ctrl-C still stops the
// stage within a fraction of a second. Given a progress callback (None for
// none), a stage that knows its share done passes it on at the same pace.
class SignalCheck {
public:
    SignalCheck() = default;
    explicit SignalCheck(const pybind11::object& on_progress) : on_progress_(&on_progress) {}

    void operator()() {
        if (due()) check_signals();
    }

    void operator()(double share_done) {
        if (!due()) return;
        pybind11::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
        if (on_progress_ != nullptr && !on_progress_->is_none()) (*on_progress_)(share_done);
    }

private:
    bool due() {
        const auto now = std::chrono::steady_clock::now();
        if (now < due_) return false;
        due_ = now + std::chrono::milliseconds(50);
        return true;
    }

    const pybind11::object* on_progress_ = nullptr;
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now();
};

}  // namespace zyrt::binding
