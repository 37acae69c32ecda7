// What the GL driver builds for a scene, per build, on the GL at hand: an ARB
// program compiled, the first draw under a new program (the driver builds the
// program's code for the draw's states), and the first draw under a new
// combination of fixed-function states (the driver builds a program and code
// for it: lights of new kinds, or new blending, alpha and depth tests). Each
// is timed with an empty shader cache ("cold": what it builds was never built
// before) and a warm one ("warm": built before, in an earlier program or
// context, so the driver finds it in its cache). The *Memory benchmarks report
// the growth of the resident set per build as "bytes_per_build", over builds
// kept alive that follow as many builds before them (so that what the first
// builds of the process set up is left out); run each alone
// (--benchmark_filter), lest it reuse memory that the benchmarks before it
// freed.
//
// Without MESA_SHADER_CACHE_DIR the benchmark points the driver at a new empty
// folder and removes it at the end.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/device_opengl/gl_test_fixture.h"

namespace {

constexpr int kSide = 64;
// Builds timed per iteration, and measured by each memory benchmark.
constexpr int kBatch = 8;
constexpr int kKept = 32;

struct Gl {
  gltest::DevicePtr device = gltest::make_device(kSide, kSide);
};

Gl& Shared() {
  static Gl gl;
  return gl;
}

// A fragment program of its own for each number, as a stream makes them.
std::string FragmentText(unsigned number) {
  char text[160];
  std::snprintf(text, sizeof text, "!!ARBfp1.0\nPARAM k={%u,%u,%u,1};\nMUL result.color,fragment.color,k;\nEND\n",
                number % 1000, (number / 1000) % 1000, number / 1000000);
  return text;
}

// Numbers never used before in this process: every program built from them is cold.
unsigned NextCold() {
  static unsigned next = 1000000;
  return next++;
}

GLuint Compile(unsigned number) {
  const std::string text = FragmentText(number);
  GLuint name = 0;
  glGenProgramsARB(1, &name);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.c_str());
  return name;
}

// A one-pixel lit triangle.
void DrawPixel() {
  static const float vertices[9] = {-1.0f, -1.0f, 0.0f, -0.97f, -1.0f, 0.0f, -1.0f, -0.97f, 0.0f};
  static const float normals[9] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glNormalPointer(GL_FLOAT, 0, normals);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void DrawUnder(GLuint program) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
  DrawPixel();
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

// Combinations of blending, alpha test and depth test, as a stream's states
// set them, with that many lights each directional, point, attenuated point
// or spot. Consecutive numbers differ first in the lights' kinds.
void SetCombination(unsigned number, int lights) {
  static const GLenum factors[] = {GL_ZERO,          GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_COLOR,     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                   GL_CONSTANT_COLOR};
  static const GLenum equations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  static const GLenum compares[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  if (lights > 0) {
    glEnable(GL_LIGHTING);
  } else {
    glDisable(GL_LIGHTING);
  }
  for (int i = 0; i < 8; ++i) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    if (i >= lights) {
      glDisable(light);
      continue;
    }
    const unsigned kind = number % 4;
    number /= 4;
    glEnable(light);
    const float position[4] = {0.0f, 0.0f, 1.0f, kind == 0 ? 0.0f : 1.0f};
    glLightfv(light, GL_POSITION, position);
    glLightf(light, GL_SPOT_CUTOFF, kind == 3 ? 30.0f : 180.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, kind == 2 ? 0.5f : 0.0f);
  }
  glEnable(GL_BLEND);
  glBlendFunc(factors[number % 9], factors[(number / 9) % 9]);
  number /= 81;
  glBlendEquation(equations[number % 5]);
  number /= 5;
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(compares[number % 8], 0.5f);
  number /= 8;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(compares[number % 8]);
  glDepthMask((number / 8) % 2 == 0 ? GL_TRUE : GL_FALSE);
}

void ResetStates() {
  for (unsigned i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

std::size_t ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Numbers of the warm pool: built once in the shared context before any is timed.
std::vector<unsigned> WarmPool(unsigned first, void (*build)(unsigned)) {
  std::vector<unsigned> pool;
  for (unsigned i = 0; i < 4 * kBatch; ++i) {
    pool.push_back(first + i);
    build(first + i);
  }
  glFinish();
  return pool;
}

void CompileAndDelete(unsigned number) {
  GLuint name = Compile(number);
  DrawUnder(name);
  glFinish();
  glDeleteProgramsARB(1, &name);
}

// Compiles a batch of programs: from the pool, already in the shader cache,
// or (without one) never seen before.
void CompileBatch(std::vector<GLuint>& names, const std::vector<unsigned>* pool, std::size_t& next) {
  for (GLuint& name : names) name = Compile(pool != nullptr ? (*pool)[next++ % pool->size()] : NextCold());
  glFinish();
}

// glProgramStringARB of a new fragment program.
void BM_ProgramCompile(benchmark::State& state) {
  Shared();
  const bool warm = state.range(0) != 0;
  static const std::vector<unsigned> pool = WarmPool(1, CompileAndDelete);
  std::size_t next = 0;
  std::vector<GLuint> names(kBatch);
  for (auto _ : state) {
    CompileBatch(names, warm ? &pool : nullptr, next);
    state.PauseTiming();
    glDeleteProgramsARB(kBatch, names.data());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ProgramCompile)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first draw under a program compiled just before.
void BM_ProgramFirstDraw(benchmark::State& state) {
  Shared();
  const bool warm = state.range(0) != 0;
  static const std::vector<unsigned> pool = WarmPool(1, CompileAndDelete);
  std::size_t next = 0;
  std::vector<GLuint> names(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    CompileBatch(names, warm ? &pool : nullptr, next);
    state.ResumeTiming();
    for (GLuint name : names) DrawUnder(name);
    glFinish();
    state.PauseTiming();
    glDeleteProgramsARB(kBatch, names.data());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ProgramFirstDraw)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Resident growth per program kept: compiled only (drawn:0), or compiled and
// drawn once in turn as a scene's first frames do (drawn:1).
void BM_ProgramMemory(benchmark::State& state) {
  Shared();
  const bool drawn = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<GLuint> names;
    std::size_t before = 0;
    for (int i = 0; i < 2 * kKept; ++i) {
      if (i == kKept) {
        glFinish();
        before = ResidentBytes();
      }
      names.push_back(Compile(NextCold()));
      if (drawn) DrawUnder(names.back());
    }
    glFinish();
    state.counters["bytes_per_build"] = (static_cast<double>(ResidentBytes()) - static_cast<double>(before)) / kKept;
    glDeleteProgramsARB(2 * kKept, names.data());
  }
}
BENCHMARK(BM_ProgramMemory)->ArgName("drawn")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void DrawCombination(unsigned number, int lights) {
  SetCombination(number, lights);
  DrawPixel();
}

// Numbers of combinations never drawn before in this process.
unsigned NextColdCombination() {
  static unsigned next = 1000;
  return next++;
}

// The first draw under a new combination of states with state.range(0)
// lights. Warm: combinations drawn before in another context, so that only
// the driver's shader cache knows them.
void BM_CombinationFirstDraw(benchmark::State& state) {
  Shared();
  const int lights = static_cast<int>(state.range(0));
  const bool warm = state.range(1) != 0;
  std::vector<unsigned> pool;
  if (warm) {
    for (unsigned i = 0; i < 4 * kBatch; ++i) {
      pool.push_back(NextColdCombination());
      DrawCombination(pool.back(), lights);
    }
    glFinish();
  }
  std::size_t next = 0;
  for (auto _ : state) {
    gltest::DevicePtr fresh;
    if (warm) {
      state.PauseTiming();
      fresh = gltest::make_device(kSide, kSide);
      state.ResumeTiming();
    }
    for (int i = 0; i < kBatch; ++i) DrawCombination(warm ? pool[next++ % pool.size()] : NextColdCombination(), lights);
    glFinish();
    state.PauseTiming();
    ResetStates();
    if (warm) {
      fresh = nullptr;
      Shared().device->activate();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CombinationFirstDraw)
    ->ArgNames({"lights", "warm"})
    ->ArgsProduct({{0, 1, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Resident growth per combination of state.range(0) lights drawn once, the
// driver keeping what it built.
void BM_CombinationMemory(benchmark::State& state) {
  Shared();
  const int lights = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kKept; ++i) DrawCombination(NextColdCombination(), lights);
    glFinish();
    const std::size_t before = ResidentBytes();
    for (int i = 0; i < kKept; ++i) DrawCombination(NextColdCombination(), lights);
    glFinish();
    state.counters["bytes_per_build"] = (static_cast<double>(ResidentBytes()) - static_cast<double>(before)) / kKept;
    ResetStates();
  }
}
BENCHMARK(BM_CombinationMemory)->ArgName("lights")->Arg(0)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path made;
  if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr) {
    char folder[] = "/tmp/sf_driver_builds_XXXXXX";
    if (mkdtemp(folder) != nullptr) {
      made = folder;
      setenv("MESA_SHADER_CACHE_DIR", folder, 1);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  if (!made.empty()) std::filesystem::remove_all(made, ignored);
  return 0;
}
