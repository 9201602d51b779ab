// scripts/check-state.sh on a copy of state/ and an archive built here: it
// passes on constant tables and state kept in state/, and fails, naming the
// object, on mutable state of another library or a struct of state/ that no
// fresh assignment resets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"

using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

struct Plant {
  const char* name;
  const char* source;   // compiled into build/fake/libvdoc_fake.a
  const char* header;   // appended to state/planted.h
  const char* message;  // what the script says; empty: it passes
};

const Plant plants[] = {
    {"ConstantTablesPass", "namespace vdoc { const char* const names[] = {\"a\", \"b\"};\n"
                           "const char* name(int i) { return names[i]; } }\n", "", ""},
    {"NamespaceVariable", "namespace vdoc { int counter = 0; void bump() { ++counter; } }\n", "",
     "check-state: fake/ has mutable state outside state/: vdoc::counter"},
    {"FileStaticVariable", "namespace vdoc { namespace { int seen; } int see() { return ++seen; } }\n", "",
     "check-state: fake/ has mutable state outside state/: vdoc::(anonymous namespace)::seen"},
    {"FunctionStatic", "namespace vdoc { int next() { static int n = 1; return n++; } }\n", "",
     "check-state: fake/ has mutable state outside state/: vdoc::next()::n"},
    {"StructNeverReset", "namespace vdoc { int f() { return 0; } }\n",
     "struct Planted { int n = 0; };\nextern Planted planted;\n",
     "check-state: state/ never assigns planted a fresh Planted"},
};

class StateCheck : public testing::TestWithParam<Plant> {};

}  // namespace

TEST_P(StateCheck, NamesWhatLivesOutsideState) {
  const Plant& p = GetParam();
  const fs::path from = VDOC_SOURCE_DIR, tree = fs::current_path() / "tree";
  fs::create_directories(tree / "scripts");
  fs::create_directories(tree / "build/fake");
  for (const char* file : {"scripts/check-state.sh", "scripts/state-exceptions.txt"})
    fs::copy_file(from / file, tree / file);
  fs::copy(from / "state", tree / "state", fs::copy_options::recursive);
  std::ofstream(tree / "state/planted.h", std::ios::app) << p.header;
  std::ofstream(tree / "fake.cpp") << p.source;

  const std::string object = (tree / "fake.o").string();
  const RunResult cc = run_program({"c++", "-std=c++20", "-c", (tree / "fake.cpp").string(), "-o", object});
  ASSERT_EQ(cc.status, 0) << cc.output;
  const RunResult ar = run_program({"ar", "rcs", (tree / "build/fake/libvdoc_fake.a").string(), object});
  ASSERT_EQ(ar.status, 0) << ar.output;

  const RunResult r = run_program({(tree / "scripts/check-state.sh").string(), (tree / "build").string()});
  if (p.message[0] == 0) {
    EXPECT_EQ(r.status, 0) << r.output;
  } else {
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string(p.message) + "\n"), std::string::npos) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, StateCheck, testing::ValuesIn(plants),
                         [](const testing::TestParamInfo<Plant>& i) { return i.param.name; });
