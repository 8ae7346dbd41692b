// What the events of a Google calendar of 10 000 events cost once read: the heap the list holds per event and the
// CPU time of building it from the stored event texts, as the worker does after a pass.

#include "eventsdocument.h"
#include "model/jsonevent.h"
#include "providers/google/googleeventstore.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace pellmara {
namespace {

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_EventListBuild(benchmark::State& state) {
    GoogleEventStore store;
    store.ApplyPage(EventsDocument(static_cast<int>(state.range(0))));
    std::size_t heapPerEvent = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        std::unique_ptr<JsonEventList> list = store.Events();
        state.PauseTiming();
        heapPerEvent = (HeapInUse() - before) / static_cast<std::size_t>(list->Count());
        list.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_event"] = static_cast<double>(heapPerEvent);
}

BENCHMARK(BM_EventListBuild)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellmara

BENCHMARK_MAIN();
