// The movie to decode, by name. Standard input ("-") and inputs that cannot seek (a pipe) are
// first copied whole into a temporary file, which the library then reads at positions as it
// reads any movie file; the copy goes away at the end and on SIGINT or SIGTERM.
#pragma once
#include <string>

namespace zelkdec {

class MovieInput {
 public:
  MovieInput() = default;
  MovieInput(const MovieInput&) = delete;
  MovieInput& operator=(const MovieInput&) = delete;
  ~MovieInput();
  // False with the system's reason in *error.
  bool Prepare(const std::string& input, std::string* error);
  // The name to open.
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string temporary_;
};

}  // namespace zelkdec
