// Started by the reader command tests in place of a reader: writes the
// arguments it received (each as a u32 length and its bytes) to the file
// named by CORVEL_ARGV_ECHO_OUT, published by a rename so that the test
// never reads half of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("CORVEL_ARGV_ECHO_OUT");
  if (!out) return 2;
  const std::string partial = std::string(out) + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) return 1;
  for (int i = 1; i < argc; ++i) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(argv[i]));
    std::fwrite(&n, sizeof n, 1, f);
    std::fwrite(argv[i], 1, n, f);
  }
  if (std::fclose(f) != 0) return 1;
  return std::rename(partial.c_str(), out) == 0 ? 0 : 1;
}
