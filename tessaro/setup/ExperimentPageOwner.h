#pragma once
// What an experiment mode page needs of the device page that holds it: the flag its
// collection raises, which the device page clears when it takes the settings over.

namespace tessaro {

class ExperimentPageOwner {
 public:
  virtual ~ExperimentPageOwner() = default;
  // Raised by the experiment page's GetSettings; 1 until the device page first clears it.
  int ExperimentPageChanged = 1;
};

}  // namespace tessaro
