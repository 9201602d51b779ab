// scripts/check-layers.sh on a copy of the source tree: it passes on the
// tree as it is, and fails, naming the fault, on a use that README's drawing
// of the layers forbids, also where no cycle shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"

using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

// The libraries' folders, README.md and the script, copied into the test's
// folder; the tests and the build are left behind.
std::string copy_tree() {
  const fs::path from = VDOC_SOURCE_DIR, to = fs::current_path() / "tree";
  fs::create_directories(to / "scripts");
  fs::copy_file(from / "README.md", to / "README.md");
  fs::copy_file(from / "scripts/check-layers.sh", to / "scripts/check-layers.sh");
  for (const fs::directory_entry& d : fs::directory_iterator(from)) {
    const std::string name = d.path().filename().string();
    if (!d.is_directory() || name == "tests" || name[0] == '.' || !fs::exists(d.path() / "CMakeLists.txt")) continue;
    if (fs::exists(d.path() / "CMakeCache.txt")) continue;  // a build folder
    fs::copy(d.path(), to / name, fs::copy_options::recursive);
  }
  return to.string();
}

void append(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::app) << text; }

RunResult check(const std::string& tree) { return run_program({tree + "/scripts/check-layers.sh", tree}); }

struct Plant {
  const char* name;
  const char* file;     // in the tree, appended to (made when missing)
  const char* text;
  const char* message;  // what the script says
};

// state/ and sim/ link nothing: state using sim makes no cycle, yet sim is
// drawn above state.
const Plant plants[] = {
    {"UpwardLink", "state/CMakeLists.txt", "target_link_libraries(vdoc_state PUBLIC vdoc_sim)\n",
     "vdoc_state links vdoc_sim, which README's drawing does not put below state/"},
    {"UpwardInclude", "state/planted.h", "#include \"sim/commands.h\"\n",
     "state/planted.h includes sim/, which README's drawing does not put below state/"},
    {"IncludeWithBlanksAndAngles", "display/planted.cpp", "  #  include <keys/keys.h>\n",
     "display/planted.cpp includes keys/, which README's drawing does not put below display/"},
    {"LinkOverSeveralLines", "state/CMakeLists.txt", "target_link_libraries(vdoc_state PUBLIC\n  Threads::Threads\n  vdoc_sim)\n",
     "vdoc_state links vdoc_sim, which README's drawing does not put below state/"},
    {"SameRow", "log/planted.h", "#include \"screen/graph.h\"\n",
     "log/planted.h includes screen/, which README's drawing does not put below log/"},
    {"DownwardIncludeWithoutLink", "log/planted.h", "#include \"sim/commands.h\"\n",
     "log/planted.h includes sim/ but vdoc_log does not link vdoc_sim"},
    {"LibraryNotDrawn", "extra/CMakeLists.txt", "add_library(vdoc_extra STATIC x.cpp)\n",
     "extra/ is a library that README's drawing of the layers leaves out"},
};

class LayerCheck : public testing::TestWithParam<Plant> {};

}  // namespace

TEST(LayerCheckTree, TheTreeAsItIsPasses) {
  const RunResult r = check(copy_tree());
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_P(LayerCheck, APlantedUseAgainstTheDrawingFails) {
  const Plant& p = GetParam();
  const std::string tree = copy_tree();
  fs::create_directories(fs::path(tree + "/" + p.file).parent_path());
  append(tree + "/" + p.file, p.text);
  const RunResult r = check(tree);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(std::string("check-layers: ") + p.message + "\n"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Plants, LayerCheck, testing::ValuesIn(plants),
                         [](const testing::TestParamInfo<Plant>& i) { return i.param.name; });
