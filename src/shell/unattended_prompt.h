#pragma once
// The SA password prompt of a run without buttons: nobody is there to type.
// After the empty password, the one of the environment variable
// LMRTSWIZARD_SA_PASSWORD is tried once, when it is set; then the
// connection is given up. The password is held here only, never written.
#include <optional>
#include <string>

#include "database/database_access.h"

namespace lmr {

inline constexpr char kSaPasswordVariable[] = "LMRTSWIZARD_SA_PASSWORD";

class UnattendedPasswordPrompt : public PasswordPrompt {
 public:
  // The variable's value (windows-1251), or nothing when it is not set; an
  // empty one is the empty password already tried.
  explicit UnattendedPasswordPrompt(std::optional<std::string> variable);
  bool Ask(std::string& password) override;
  std::string Declined() const override;

 private:
  std::optional<std::string> password_;
  bool given_ = false;
};

}  // namespace lmr
