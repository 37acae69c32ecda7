/*
 * Times the per-frame work on scene trees that are built before the timed loop starts. Two shapes
 * are used: a wide, shallow tree that stays still, and a grouped tree whose transforms get new
 * values before each update. A whole frame resolves render states, runs preprocess controllers,
 * updates world state, computes bounds and runs postprocess controllers, in that order. Passes
 * that take a time get one that grows by 0.01 per iteration, so they do not see the same time
 * twice in a row. Counters turn the total into a cost per node or transform, and the last
 * benchmark alternates its workloads to report ratios.
 */
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "engine/foundation/cull_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"

#ifdef SF_HAVE_PEER_SCENE_GRAPH
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#endif

namespace {

// A scene of 100,000 nodes: a root, 316 inner nodes and 316 leaf meshes under
// each (sharing one small vertex container), with a few render states and one
// light on the way down.
struct BenchScene {
  // The total is 1 + 316 + 316 * 316 = 100,173 nodes, which the constructor tallies in nodes as it
  // attaches them.
  static constexpr int kFanOut = 316;
  RefPtr<Node> root;
  int nodes = 0;

  explicit BenchScene(bool with_light) {
    StartEngine();
    // All 99,856 leaves are given the same vertex and index containers, so the size of the scene
    // comes from its nodes and not from vertex data.
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
    (*vertices)[0] = Vector3(0, 0, 0);
    (*vertices)[1] = Vector3(1, 0, 0);
    (*vertices)[2] = Vector3(0, 1, 0);
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
    root = new Node(kFanOut, 1);
    root->SetRenderState(new CullState());
    if (with_light) {
      RefPtr<LightState> lights(new LightState());
      lights->AttachLight(new PointLight());
      root->SetRenderState(lights);
    }
    nodes = 1;
    for (int i = 0; i < kFanOut; ++i) {
      RefPtr<Node> inner(new Node(kFanOut, 1));
      inner->local_translate = Vector3(static_cast<float>(i), 0, 0);
      // i = 0, 4, ..., 312 gives 79 of the 316 inner nodes a material of their own, so the resolve
      // meets both subtrees that add a state and subtrees that only inherit.
      if (i % 4 == 0) inner->SetRenderState(new MaterialState());
      root->SetChild(i, inner);
      ++nodes;
      for (int j = 0; j < kFanOut; ++j) {
        RefPtr<TriMesh> leaf(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, 1, indices, nullptr));
        leaf->local_translate = Vector3(0, static_cast<float>(j), 0);
        inner->SetChild(j, leaf);
        ++nodes;
      }
    }
  }
};

// The flags scale the count by the iterations, divide by the elapsed time and invert the result,
// which leaves time per node: 100,173 nodes in a 10 ms iteration come out near 100 ns.
void SetPerNode(benchmark::State& state, int nodes) {
  state.counters["time_per_node"] = benchmark::Counter(
      static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: with a light; whether a state changes before each resolve (when
// nothing changed, the resolve has nothing to do).
void BM_ResolveRenderStates(benchmark::State& state) {
  BenchScene scene(state.range(0) != 0);
  const bool change = state.range(1) != 0;
  // One state object serves all iterations, so the loop does not time the creation of new ones.
  RefPtr<RenderState> cull(new CullState());
  for (auto _ : state) {
    if (change) scene.root->SetRenderState(cull);
    scene.root->ResolveRenderStates(nullptr);
  }
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_ResolveRenderStates)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_UpdateWorldStateAndBound(benchmark::State& state) {
  BenchScene scene(false);
  float t = 0.0f;
  for (auto _ : state) {
    scene.root->UpdateWorldState(t);
    scene.root->ComputeWorldBound();
    t += 0.01f;
  }
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_UpdateWorldStateAndBound)->Unit(benchmark::kMillisecond);

// BenchScene attaches no controllers, so the two controller passes are timed with none from the
// scene to run.
void BM_WholeFrameUpdate(benchmark::State& state) {
  BenchScene scene(true);
  float t = 0.0f;
  for (auto _ : state) {
    scene.root->ResolveRenderStates(nullptr);
    scene.root->UpdatePreprocessControllers(t);
    scene.root->UpdateWorldState(t);
    scene.root->ComputeWorldBound();
    scene.root->UpdatePostprocessControllers(t);
    t += 0.01f;
  }
  SetPerNode(state, scene.nodes);
}
BENCHMARK(BM_WholeFrameUpdate)->Unit(benchmark::kMillisecond);

// A scene of 1,000 groups under a root, 99 transform nodes under each and
// one triangle mesh under each transform; the transforms move every frame.
struct TransformTree {
  static constexpr int kGroups = 1000;
  static constexpr int kTransforms = 99;
  RefPtr<Node> root;
  // Plain pointers into the tree under root, which must stay alive and unchanged while they are
  // used. Transform i of group g is entry g * 99 + i, so transform 5 of group 2 is entry 203.
  std::vector<Spatial*> transforms;

  TransformTree() {
    StartEngine();
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
    (*vertices)[0] = Vector3(0, 0, 0);
    (*vertices)[1] = Vector3(1, 0, 0);
    (*vertices)[2] = Vector3(0, 1, 0);
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3));
    root = new Node(kGroups, 1);
    root->SetRenderState(new CullState());
    root->SetRenderState(new MaterialState());
    for (int g = 0; g < kGroups; ++g) {
      RefPtr<Node> group(new Node(kTransforms, 1));
      root->SetChild(g, group);
      for (int i = 0; i < kTransforms; ++i) {
        RefPtr<Node> transform(new Node(1, 1));
        RefPtr<TriMesh> leaf(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, 1, indices, nullptr));
        // The vertices do not change later, so the model bound is computed once here, outside the
        // timed work.
        leaf->ComputeModelBound();
        transform->SetChild(0, leaf);
        group->SetChild(i, transform);
        transforms.push_back(transform);
      }
    }
  }

  // New local transforms: translations only, or turns about z as well.
  void Move(float t, bool turn) {
    for (std::size_t n = 0; n < transforms.size(); ++n) {
      Spatial& s = *transforms[n];
      // The index spreads the values so that transforms differ: entry 500 at t = 0.02 moves to (5,
      // 0.02, 1) and, when turning, rotates by 0.02 + 0.5 = 0.52 radians. Without turning,
      // local_rotate keeps its initial value.
      const float k = static_cast<float>(n);
      s.local_translate = Vector3(k * 0.01f, t, 1.0f);
      if (turn) s.local_rotate = Quaternion::FromAxisAngle(Vector3(0, 0, 1), t + k * 0.001f);
    }
  }

  // Move belongs to the measured work, so the figure includes writing the fields of 99,000
  // transforms.
  void Update(float t, bool turn) {
    Move(t, turn);
    root->UpdateWorldState(t);
    root->ComputeWorldBound();
  }

  void WholeFrame(float t, bool turn) {
    Move(t, turn);
    root->ResolveRenderStates(nullptr);
    root->UpdatePreprocessControllers(t);
    root->UpdateWorldState(t);
    root->ComputeWorldBound();
    root->UpdatePostprocessControllers(t);
  }
};

#ifdef SF_HAVE_PEER_SCENE_GRAPH
// The same tree and work in a peer scene graph: new transform matrices, the
// world matrix of every transform, and the bounds.
struct PeerTransformTree {
  // Stores each transform's world matrix in walk order.
  class WorldMatrices : public osg::NodeVisitor {
   public:
    // The traversal mode must be given, because a default visitor does not descend into children.
    // The identity at the bottom of the stack gives the outermost transforms a parent matrix to
    // start from.
    explicit WorldMatrices(std::vector<osg::Matrix>& out)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), m_out(out), m_stack(1, osg::Matrix::identity()) {}
    // The top of the stack is the parent's world matrix, and the call combines the local matrix
    // into it. The result is pushed before the children are walked and popped afterwards, so
    // siblings start from the same parent matrix.
    void apply(osg::Transform& transform) override {
      osg::Matrix m = m_stack.back();
      transform.computeLocalToWorldMatrix(m, this);
      m_out[m_next++] = m;
      m_stack.push_back(m);
      traverse(transform);
      m_stack.pop_back();
    }

   private:
    std::vector<osg::Matrix>& m_out;
    std::vector<osg::Matrix> m_stack;
    // Next free entry of m_out. It is not reset or checked against the size, so a visitor serves
    // one walk and m_out needs an entry for each transform visited.
    std::size_t m_next = 0;
  };

  osg::ref_ptr<osg::Group> root;
  std::vector<osg::MatrixTransform*> transforms;
  std::vector<osg::Matrix> world;

  PeerTransformTree() {
    osg::ref_ptr<osg::Vec3Array> vertices(new osg::Vec3Array);
    vertices->push_back(osg::Vec3(0, 0, 0));
    vertices->push_back(osg::Vec3(1, 0, 0));
    vertices->push_back(osg::Vec3(0, 1, 0));
    root = new osg::Group;
    for (int g = 0; g < TransformTree::kGroups; ++g) {
      osg::ref_ptr<osg::Group> group(new osg::Group);
      root->addChild(group);
      for (int i = 0; i < TransformTree::kTransforms; ++i) {
        osg::ref_ptr<osg::Geometry> triangle(new osg::Geometry);
        triangle->setVertexArray(vertices);
        triangle->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::TRIANGLES, 0, 3));
        osg::ref_ptr<osg::Geode> leaf(new osg::Geode);
        leaf->addDrawable(triangle);
        osg::ref_ptr<osg::MatrixTransform> transform(new osg::MatrixTransform);
        transform->addChild(leaf);
        group->addChild(transform);
        transforms.push_back(transform);
      }
    }
    world.resize(transforms.size());
    // The library caches bounds and computes them on request, so asking here keeps the first full
    // computation out of the timed loop.
    root->getBound();
  }

  void Update(float t, bool turn) {
    for (std::size_t n = 0; n < transforms.size(); ++n) {
      const float k = static_cast<float>(n);
      // Matrices here act on row vectors, so rotate * move turns first and then moves, the same
      // effect as local_rotate with local_translate in TransformTree.
      const osg::Matrix move = osg::Matrix::translate(k * 0.01f, t, 1.0f);
      transforms[n]->setMatrix(turn ? osg::Matrix::rotate(t + k * 0.001f, osg::Vec3(0, 0, 1)) * move : move);
    }
    // A new visitor per update starts writing at entry 0 of world again.
    WorldMatrices visitor(world);
    root->accept(visitor);
    // The new matrices made the cached bounds stale, so this request recomputes them up to the
    // root. DoNotOptimize keeps the otherwise unused result from being dropped.
    benchmark::DoNotOptimize(root->getBound());
  }
};
#endif

// Divides by the 99,000 transforms alone, so the cost of groups and meshes is spread over them.
void SetPerTransform(benchmark::State& state) {
  state.counters["time_per_transform"] =
      benchmark::Counter(static_cast<double>(TransformTree::kGroups * TransformTree::kTransforms),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: 0 moves the transforms, 1 also turns them.
void BM_TreeUpdate(benchmark::State& state) {
  TransformTree tree;
  float t = 0.0f;
  for (auto _ : state) {
    tree.Update(t, state.range(0) != 0);
    t += 0.01f;
  }
  SetPerTransform(state);
}
BENCHMARK(BM_TreeUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TreeWholeFrame(benchmark::State& state) {
  TransformTree tree;
  float t = 0.0f;
  for (auto _ : state) {
    tree.WholeFrame(t, state.range(0) != 0);
    t += 0.01f;
  }
  SetPerTransform(state);
}
BENCHMARK(BM_TreeWholeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Figures and ratios from one interleaved run, in thread CPU time: update and
// whole frame per transform node (ns), whole frame / update, and update / the
// peer's update.
double ThreadNanoseconds() {
  // Counts CPU time of the calling thread only, so time spent waiting while other threads run does
  // not enter the ratios.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Both workloads, and the peer's when it is built in, run in turn within each iteration, so slow
// drifts in machine speed affect them alike and largely cancel in the ratios.
void BM_TreeRatios(benchmark::State& state) {
  const bool turn = state.range(0) != 0;
  TransformTree tree;
#ifdef SF_HAVE_PEER_SCENE_GRAPH
  PeerTransformTree peer;
#endif
  // peer_update stays 0 when the peer is not built in, which the last condition relies on.
  double update = 0.0, frame = 0.0, peer_update = 0.0;
  float t = 0.0f;
  for (auto _ : state) {
    double start = ThreadNanoseconds();
    tree.Update(t, turn);
    update += ThreadNanoseconds() - start;
    start = ThreadNanoseconds();
    tree.WholeFrame(t, turn);
    frame += ThreadNanoseconds() - start;
#ifdef SF_HAVE_PEER_SCENE_GRAPH
    start = ThreadNanoseconds();
    peer.Update(t, turn);
    peer_update += ThreadNanoseconds() - start;
#endif
    t += 0.01f;
  }
  // The cast comes first so that the whole product is in double; as int it would overflow from
  // about 21,700 iterations of 99,000 transforms.
  const double per = static_cast<double>(state.iterations()) * TransformTree::kGroups * TransformTree::kTransforms;
  state.counters["update_ns"] = update / per;
  state.counters["frame_ns"] = frame / per;
  state.counters["frame_per_update"] = frame / update;
  // Leaves the peer counters out, and avoids dividing by zero, when no peer time was gathered.
  if (peer_update > 0.0) {
    state.counters["peer_update_ns"] = peer_update / per;
    state.counters["update_per_peer"] = update / peer_update;
  }
}
BENCHMARK(BM_TreeRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
