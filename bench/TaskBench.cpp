// One framework pass over 10,000 scheduled tasks, beside a plain loop that
// makes the same virtual Process calls over the same tasks.
#include <benchmark/benchmark.h>

#include <vector>

#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/General/Runtime/TaskFramework.h"

namespace {

// Both benchmarks report items as iterations times this count, so their rates are task calls per
// second and compare directly.
constexpr int kTasks = 10000;

class TCountingTask : public TTask {
public:
    // The counter goes through DoNotOptimize so that the compiler must carry out each increment
    // and the call keeps a real, if tiny, cost.
    void Process() override { benchmark::DoNotOptimize(++mCalls); }
    int mCalls = 0;
};

class TBenchFramework : public TTaskFramework {};

std::vector<TTask*> MakeTasks() {
    std::vector<TTask*> tasks;
    for (int i = 0; i < kTasks; ++i) tasks.push_back(new TCountingTask);
    return tasks;
}

void ReleaseAll(std::vector<TTask*>& tasks) {
    for (TTask* task : tasks) task->Release();
}

void BM_TaskFrameworkPass(benchmark::State& state) {
    std::vector<TTask*> tasks = MakeTasks();
    TBenchFramework* framework = new TBenchFramework;
    for (TTask* task : tasks) framework->AddChild(task, true);
    // Making, adding and initialising the tasks happen before the state loop, so only the Process
    // passes are timed.
    framework->Initialise();
    for (auto _ : state) framework->Process();
    state.SetItemsProcessed(state.iterations() * kTasks);
    framework->Uninitialise();
    framework->Release();
    // The tasks are released last, after the framework they were added to has been shut down and
    // released.
    ReleaseAll(tasks);
}
BENCHMARK(BM_TaskFrameworkPass);

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<TTask*> tasks = MakeTasks();
    for (auto _ : state)
        for (TTask* task : tasks) task->Process();
    state.SetItemsProcessed(state.iterations() * kTasks);
    ReleaseAll(tasks);
}
BENCHMARK(BM_PlainVirtualLoop);

} // namespace
