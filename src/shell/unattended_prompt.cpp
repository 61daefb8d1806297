/*
 * Gives the environment's password at most once and words a declined connection by whether that
 * password existed.
 */
#include "shell/unattended_prompt.h"

namespace lmr {

UnattendedPasswordPrompt::UnattendedPasswordPrompt(std::optional<std::string> variable) {
  // An empty value is left unset, since the empty password was already tried.
  if (variable && !variable->empty()) password_ = std::move(variable);
}

bool UnattendedPasswordPrompt::Ask(std::string& password) {
  // A second Ask answers false, and the connection is then given up.
  if (!password_ || given_) return false;
  given_ = true;
  password = *password_;
  return true;
}

std::string UnattendedPasswordPrompt::Declined() const {
  return password_ ? std::string("the empty SA password and the one of ") + kSaPasswordVariable + " were not taken"
                   : std::string("the empty SA password was not taken and ") + kSaPasswordVariable + " is not set";
}

}  // namespace lmr
