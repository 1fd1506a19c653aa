// Replays inputs through a fuzz target without libFuzzer, so the ordinary test build runs every
// corpus as a test. Arguments are files or folders (every regular file in a folder, sorted by
// name); the empty input runs first. A finding aborts through the sanitizers as under libFuzzer;
// an input that cannot be read fails the run. A target that needs a Qt application object (GUI
// types such as images and fonts) creates it in its own LLVMFuzzerInitialize, which libFuzzer and
// this main both call once before the first input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* Argc, char*** Argv);

namespace {

bool RunFile(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        std::fprintf(stderr, "cannot read %s\n", Path.c_str());
        return false;
    }
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s (%zu bytes)\n", Path.c_str(), Bytes.size());
    // A copy of exactly the input's size, so reading one byte past it trips AddressSanitizer.
    std::vector<uint8_t> Data(Bytes.begin(), Bytes.end());
    LLVMFuzzerTestOneInput(Data.empty() ? nullptr : Data.data(), Data.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    LLVMFuzzerTestOneInput(nullptr, 0);
    bool Ok = true;
    size_t Count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path Arg(argv[i]);
        std::vector<std::filesystem::path> Files;
        if (std::filesystem::is_directory(Arg)) {
            for (const auto& Entry : std::filesystem::directory_iterator(Arg))
                if (Entry.is_regular_file())
                    Files.push_back(Entry.path());
            std::sort(Files.begin(), Files.end());
        } else {
            Files.push_back(Arg);
        }
        for (const auto& F : Files) {
            Ok = RunFile(F) && Ok;
            ++Count;
        }
    }
    std::fprintf(stderr, "%zu inputs replayed\n", Count);
    return Ok ? 0 : 1;
}
