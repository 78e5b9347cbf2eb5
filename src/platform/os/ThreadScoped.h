// An object installed for its thread while it lives: what runs deeper on the thread finds it (current()),
// and the one installed before it comes back after it. The watchers and yields that a long wait or a read in
// steps runs meanwhile are such objects.
#pragma once

namespace os {

template <class T>
class ThreadScoped {
public:
    ThreadScoped(const ThreadScoped&) = delete;
    ThreadScoped& operator=(const ThreadScoped&) = delete;

    // The one installed on this thread now, or none.
    static T* current() { return current_; }

protected:
    ThreadScoped() : previous_(current_) { current_ = static_cast<T*>(this); }
    ~ThreadScoped() { current_ = previous_; }

    // Lends the thread out without one until the returned one is given back (put).
    static T* take() {
        T* const was = current_;
        current_ = nullptr;
        return was;
    }
    static void put(T* t) { current_ = t; }

private:
    T* previous_;
    static inline thread_local T* current_ = nullptr;
};

} // namespace os
