// Replays a fuzz corpus through the fuzz target under the normal build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Runs the entries of each directory named on the command line through the fuzz target, one call
// per file with its whole contents, and counts the calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    printf("replayed %zu inputs\n", replayed);
    // No inputs at all counts as failure, so an empty corpus cannot pass for a replay.
    return replayed > 0 ? 0 : 1;
}
