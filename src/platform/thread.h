// Threads for the run's deadline: a mutex that one thread may take more than
// once, and work run on a thread of its own that the caller waits for until
// a deadline. POSIX threads on Linux, the Windows API on Windows.
#ifndef VELOTRIX_PLATFORM_THREAD_H_
#define VELOTRIX_PLATFORM_THREAD_H_

#include <chrono>
#include <functional>
#include <memory>

class RecursiveMutex {
 public:
  RecursiveMutex();
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void lock();
  void unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a mutex for its scope.
class MutexHold {
 public:
  explicit MutexHold(RecursiveMutex* mutex) : mutex_(mutex) { mutex_->lock(); }
  ~MutexHold() { mutex_->unlock(); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  RecursiveMutex* mutex_;
};

using SteadyTime = std::chrono::steady_clock::time_point;

// Work started on a thread of its own at construction.
class WorkerThread {
 public:
  explicit WorkerThread(std::function<int()> work);
  // Waits for the work to end.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // True when the work ended before `deadline`.
  bool wait_until(SteadyTime deadline);
  // Waits for the work to end and returns what it returned.
  int result();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#endif  // VELOTRIX_PLATFORM_THREAD_H_
