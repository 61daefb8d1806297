/*
 * Builds each page's progress captions once, on first call, and returns them by reference.
 * ProgressSteps finds a line by comparing it with the caption a stage passes, ignoring case, so
 * each text here must stay equal to the one the stage uses.
 */
#include "stage/page_captions.h"

namespace lmr {

const std::vector<std::string>& SystemStepCaptions() {
  // RunSystemInfoStage indexes this list 0 to 4 in this order: version, names, processor, memory,
  // drives.
  static const std::vector<std::string> c = {
      "OS Version: ", "Computer & User Name: ", "CPU: ", "Memory: ", "HardDrives: "};
  return c;
}

const std::vector<std::string>& EngineStepCaptions() {
  static const std::vector<std::string> c = {
      "Install: ", "Auto-Start State: ", "Action State: ", "Login Mode: ", "Default Collation Name: "};
  return c;
}

const std::vector<std::string>& DatabaseStepCaptions() {
  static const std::vector<std::string> c = {
      "Connecting To MasterDB: ", "Check Exist Lumaro DataBases: ", "Connecting To Lumaro DataBases: ",
      "Check Access To Lumaro DataBases: ", "Check SP & FN: "};
  return c;
}

const std::vector<std::string>& NetworkStepCaptions() {
  static const std::vector<std::string> c = {
      "Network Settings: ", "Lumaro Proxy Options: ", "Lumaro Network Options: "};
  return c;
}

}  // namespace lmr
