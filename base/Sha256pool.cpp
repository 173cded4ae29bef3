// The worker thread of the digests: a queue of byte strings, each answered through a promise.
#include "base/Sha256pool.h"

#include "base/Sha256.h"

#include <chrono>
#include <system_error>

namespace {
const size_t kWakeAt = 8;                            // queued digests that wake the worker
const auto kIdleLook = std::chrono::milliseconds(2); // an idle worker's look at the queue
} // namespace

TDigestPool::TDigestPool() {
  try {
    Worker = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Digest computes in the caller.
  }
}

TDigestPool::~TDigestPool() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
  }
  Wake.notify_one();
  if (Worker.joinable()) Worker.join();
}

std::shared_future<std::string> TDigestPool::Digest(std::string bytes) {
  TJob job{std::move(bytes), {}};
  std::shared_future<std::string> result = job.Done.get_future().share();
  if (!Worker.joinable()) {
    job.Done.set_value(Sha256Hex(job.Bytes));
    return result;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> hold(Lock);
    Jobs.push_back(std::move(job));
    wake = Jobs.size() >= kWakeAt;
  }
  if (wake) Wake.notify_one();
  return result;
}

void TDigestPool::Flush() {
  Wake.notify_one();
}

void TDigestPool::Run() {
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> hold(Lock);
      while (!Stopping && Jobs.empty())
        Wake.wait_for(hold, kIdleLook);
      if (Jobs.empty()) return; // stopping, and every digest is given
      job = std::move(Jobs.front());
      Jobs.pop_front();
    }
    job.Done.set_value(Sha256Hex(job.Bytes));
  }
}
