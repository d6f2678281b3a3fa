#include "platform/thread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include <utility>

#ifdef _WIN32

struct RecursiveMutex::Impl {
  CRITICAL_SECTION section;
};

RecursiveMutex::RecursiveMutex() : impl_(std::make_unique<Impl>()) {
  InitializeCriticalSection(&impl_->section);
}
RecursiveMutex::~RecursiveMutex() {
  DeleteCriticalSection(&impl_->section);
}
void RecursiveMutex::lock() {
  EnterCriticalSection(&impl_->section);
}
void RecursiveMutex::unlock() {
  LeaveCriticalSection(&impl_->section);
}

struct WorkerThread::Impl {
  std::function<int()> work;
  int result = 0;
  HANDLE thread = nullptr;

  static DWORD WINAPI start(void* self) {
    Impl* impl = static_cast<Impl*>(self);
    impl->result = impl->work();
    return 0;
  }
};

WorkerThread::WorkerThread(std::function<int()> work) : impl_(std::make_unique<Impl>()) {
  impl_->work = std::move(work);
  impl_->thread = CreateThread(nullptr, 0, Impl::start, impl_.get(), 0, nullptr);
  // Without a thread the work runs here, with no deadline.
  if (impl_->thread == nullptr) impl_->result = impl_->work();
}

WorkerThread::~WorkerThread() {
  if (impl_->thread == nullptr) return;
  WaitForSingleObject(impl_->thread, INFINITE);
  CloseHandle(impl_->thread);
}

bool WorkerThread::wait_until(SteadyTime deadline) {
  if (impl_->thread == nullptr) return true;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
  return WaitForSingleObject(impl_->thread, wait) == WAIT_OBJECT_0;
}

int WorkerThread::result() {
  if (impl_->thread != nullptr) WaitForSingleObject(impl_->thread, INFINITE);
  return impl_->result;
}

#else

struct RecursiveMutex::Impl {
  std::recursive_mutex mutex;
};

RecursiveMutex::RecursiveMutex() : impl_(std::make_unique<Impl>()) {}
RecursiveMutex::~RecursiveMutex() = default;
void RecursiveMutex::lock() {
  impl_->mutex.lock();
}
void RecursiveMutex::unlock() {
  impl_->mutex.unlock();
}

struct WorkerThread::Impl {
  std::function<int()> work;
  int result = 0;
  bool done = false;
  std::mutex mutex;
  std::condition_variable ended;
  std::thread thread;
};

WorkerThread::WorkerThread(std::function<int()> work) : impl_(std::make_unique<Impl>()) {
  impl_->work = std::move(work);
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl] {
    const int result = impl->work();
    const std::lock_guard<std::mutex> hold(impl->mutex);
    impl->result = result;
    impl->done = true;
    impl->ended.notify_all();
  });
}

WorkerThread::~WorkerThread() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool WorkerThread::wait_until(SteadyTime deadline) {
  std::unique_lock<std::mutex> hold(impl_->mutex);
  return impl_->ended.wait_until(hold, deadline, [this] { return impl_->done; });
}

int WorkerThread::result() {
  if (impl_->thread.joinable()) impl_->thread.join();
  return impl_->result;
}

#endif
