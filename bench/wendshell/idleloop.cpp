// Idle cost of the bare main loop: one paced wait step per iteration (pump, pacer wait,
// housekeeping) against its peer, a plain 15 ms sleep per turn. Compare the CPU columns: an idle
// turn should cost about as little processor time as sleeping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "wendshell/wendshell.h"
#include "wendwin/wendwin.h"

namespace {

void BM_ShellIdleTurn(benchmark::State& state) {
  win__apistart();
  apppaced = true;
  apprunstate = app__staterunning;
  apppacer = obj__make<tstophere>();
  for (auto _ : state) app__waitturn();
  obj__freeandnil(apppacer);
  apprunstate = app__statenone;
}
BENCHMARK(BM_ShellIdleTurn)->Iterations(200)->UseRealTime();

void BM_PeerSleepTurn(benchmark::State& state) {
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(15));
}
BENCHMARK(BM_PeerSleepTurn)->Iterations(200)->UseRealTime();

}  // namespace
