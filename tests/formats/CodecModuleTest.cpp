// The codec module as the program meets it: found beside the library, its
// functions its own copies (not the codecs this test links), what they report
// thrown here as the platform's own exception types, pictures they make used
// and freed here, and a module that cannot be loaded a plain Exception.

#include "CodecModule.h"

#include "FormatFixtures.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "SysUtils.h"

#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

// A black and white picture, which every written format holds exactly.
TBitmap Squares() {
    return WhiteBox(21, 13, 5, 3, 17, 10);
}

struct TModuleCodec {
    const char* Name;
    const char* MessagePrefix;
    Formats::TCodecReader Formats::TCodecTable::*Read;
    Formats::TCodecWriter Formats::TCodecTable::*Write;
};

const TModuleCodec ModuleCodecs[] = {
    {"Png", "PNG: ", &Formats::TCodecTable::ReadPng, &Formats::TCodecTable::WritePng},
    {"Jpeg", "JPEG: ", &Formats::TCodecTable::ReadJpeg, &Formats::TCodecTable::WriteJpeg},
    {"Tiff", "TIFF: ", &Formats::TCodecTable::ReadTiff, &Formats::TCodecTable::WriteTiff},
    {"WebP", "WebP: ", &Formats::TCodecTable::ReadWebP, &Formats::TCodecTable::WriteWebP},
};

class ModuleCodec : public ::testing::TestWithParam<TModuleCodec> {
protected:
    Formats::TCodecReader Reader() const { return Formats::Codecs().Table().*GetParam().Read; }
    Formats::TCodecWriter Writer() const { return Formats::Codecs().Table().*GetParam().Write; }

    TBytes Written(const TBitmap& picture) const {
        TMemoryStream stream;
        Formats::TCodecModule::WriteWith(Writer(), stream, picture);
        return stream.Bytes;
    }
    // Reads bytes through the module's reader, as a stream from a pipe.
    TBitmap Read(const TBytes& bytes) const {
        TPipeFeeder feeder(bytes);
        Formats::TPictureInput input(feeder.ReadEnd(), "pipe");
        return Formats::TCodecModule::ReadWith(Reader(), input);
    }
};

TEST_P(ModuleCodec, IsTheModulesOwnCode) {
    for (const void* function :
         {reinterpret_cast<const void*>(Reader()), reinterpret_cast<const void*>(Writer())}) {
        Dl_info info{};
        ASSERT_NE(::dladdr(function, &info), 0);
        EXPECT_NE(std::string(info.dli_fname).find("/libcannyedge-codecs-"), std::string::npos)
            << info.dli_fname;
    }
}

TEST_P(ModuleCodec, PicturesCrossBothWays) {
    // Made here, written there; made there, compared and freed here. Every
    // pixel comes back on its side of grey (JPEG blurs the edges a little).
    const TBitmap picture = Squares();
    const TBitmap back = Read(Written(picture));
    ASSERT_EQ(back.Width(), picture.Width());
    ASSERT_EQ(back.Height(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        for (int i = 0; i < 3 * picture.Width(); ++i) {
            ASSERT_EQ(back.ScanLine(y)[i] >= 128, picture.ScanLine(y)[i] >= 128)
                << "pixel (" << i / 3 << ", " << y << ")";
        }
    }
}

// What the module reports is thrown here as the platform's types: caught by
// the most derived type, then by the base.
TEST_P(ModuleCodec, ItsExceptionsAreThePlatformsHere) {
    const TBytes whole = Written(Squares());
    TBytes garbled = whole;
    for (std::size_t i = 16; i < garbled.size(); ++i) {
        garbled[i] = static_cast<std::uint8_t>(garbled[i] ^ 0x5a);
    }
    const std::pair<const char*, TBytes> damaged[] = {
        {"cut", TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2))},
        {"garbled", garbled},
    };
    const std::string prefix = GetParam().MessagePrefix;
    for (const auto& [name, bytes] : damaged) {
        try {
            Read(bytes);
            ADD_FAILURE() << "a " << name << " file was read";
        } catch (const EReadError& error) {
            EXPECT_TRUE(error.Message().starts_with(prefix)) << name << ": " << error.Message();
        } catch (const EInvalidGraphic& error) {
            EXPECT_TRUE(error.Message().starts_with(prefix)) << name << ": " << error.Message();
        }
        try {
            Read(bytes);
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().starts_with(prefix)) << name << ": " << error.Message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ModuleCodec, ::testing::ValuesIn(ModuleCodecs),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUnloadable {
    const char* Name;
    const char* File;
    const char* Reason;
};

TEST(CodecModule, OneThatCannotBeLoadedIsAnException) {
    const TUnloadable cases[] = {
        {"no such file", "libcannyedge-codecs-none.so",
         "(libcannyedge-codecs-none.so: cannot open shared object file"},
        {"another library", "libm.so.6", "(libm.so.6: not the codec module of version "},
    };
    for (const TUnloadable& c : cases) {
        try {
            Formats::TCodecModule module(c.File);
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().starts_with("Cannot load the picture codecs ")) << c.Name;
            EXPECT_NE(error.Message().find(c.Reason), std::string::npos)
                << c.Name << ": " << error.Message();
        }
    }
}

} // namespace
