#include "db/CheckWatch.h"

#include <sqlite3.h>

namespace db {

namespace {

thread_local CheckWatch* current = nullptr;

// Steps of the engine between two looks: a thousand take some 30 µs, a look about one clock read.
constexpr int kStepsPerLook = 1000;

} // namespace

CheckWatch::CheckWatch(std::function<bool()> look, std::function<void()> ended)
    : look_(std::move(look)), ended_(std::move(ended)), previous_(current) {
    current = this;
}

CheckWatch::~CheckWatch() { current = previous_; }

CheckWatch::Unwatched::Unwatched() : saved_(current) { current = nullptr; }

CheckWatch::Unwatched::~Unwatched() { current = saved_; }

// The watcher looks once before the first step, so even a check of a few steps can be stopped. A check
// begun by what runs inside a look goes unwatched: the look that let it run is still under way.
CheckWatch::During::During(sqlite3* db) : db_(db), watch_(current && !current->checking_ ? current : nullptr) {
    if (!watch_) return;
    watch_->checking_ = true;
    sqlite3_progress_handler(db_, kStepsPerLook, &During::look, this);
    stopped_ = !watch_->look_();
}

CheckWatch::During::~During() {
    if (!watch_) return;
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    watch_->checking_ = false;
    if (watch_->ended_) watch_->ended_();
}

int CheckWatch::During::look(void* p) {
    auto* d = static_cast<During*>(p);
    if (!d->stopped_) d->stopped_ = !d->watch_->look_();
    return d->stopped_ ? 1 : 0;
}

} // namespace db
