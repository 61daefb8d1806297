// The busy guard: every control of the window off while a stage runs, and
// back as each was before.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/control_tree.h"

namespace lmr {
namespace {

// A tree of fake controls, their state held by name.
class FakeControl : public Control {
 public:
  FakeControl(std::map<std::string, bool>* state, std::string name,
              std::map<std::string, std::vector<std::string>>* kids)
      : state_(state), name_(std::move(name)), kids_(kids) {}
  bool IsEnabled() const override { return state_->at(name_); }
  void SetEnabled(bool e) override { (*state_)[name_] = e; }
  const void* Id() const override { return &state_->find(name_)->first; }
  std::vector<std::unique_ptr<Control>> Children() const override {
    std::vector<std::unique_ptr<Control>> out;
    for (const auto& k : (*kids_)[name_]) out.push_back(std::make_unique<FakeControl>(state_, k, kids_));
    return out;
  }

 private:
  std::map<std::string, bool>* state_;
  std::string name_;
  std::map<std::string, std::vector<std::string>>* kids_;
};

TEST(BusyGuard, DisablesAllAndRestoresAllButThoseDisabledBefore) {
  std::map<std::string, bool> state = {
      {"window", true}, {"page", true}, {"start", true}, {"install", false}, {"list", true}};
  std::map<std::string, std::vector<std::string>> kids = {{"window", {"page"}}, {"page", {"start", "install", "list"}}};
  FakeControl window(&state, "window", &kids);
  DisableControlTree(window);
  for (const auto& [name, enabled] : state) EXPECT_FALSE(enabled) << name;
  RestoreControlTree(window);
  EXPECT_FALSE(state["install"]);
  EXPECT_TRUE(state["window"] && state["page"] && state["start"] && state["list"]);
  // The memory is cleared: a later guard starts afresh.
  state["install"] = true;
  DisableControlTree(window);
  RestoreControlTree(window);
  EXPECT_TRUE(state["install"]);
}

}  // namespace
}  // namespace lmr
