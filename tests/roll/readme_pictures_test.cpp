// The README's pictures of the bank's pieces (docs/pictures, drawn by
// scripts/make_pictures.sh) are what `sdtool roll` draws now: the script
// draws them again into a scratch directory, and every pixel must match.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Png {
    explicit Png(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    const uint8_t* row(int y) const
    {
        return cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    }
    cairo_surface_t* surface;
};

TEST(ReadmePictures, AreWhatSdtoolRollDrawsNow)
{
    const fs::path committed = fs::path(PROJECT_DIR) / "docs" / "pictures";
    const fs::path fresh = fs::temp_directory_path() / ("roll_pictures_" + std::to_string(::getpid()));
    const std::string command = "bash '" + std::string(PROJECT_DIR) + "/scripts/make_pictures.sh' '" +
                                fresh.string() + "' '" + SDTOOL + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(fresh)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name + " (after a change to the drawing or the bank: run scripts/make_pictures.sh)");
        ++pictures;
        const Png now(entry.path()), kept(committed / name);
        ASSERT_TRUE(kept.ok()) << "docs/pictures/" << name << " is missing";
        ASSERT_TRUE(now.ok());
        ASSERT_EQ(now.width(), kept.width());
        ASSERT_EQ(now.height(), kept.height());
        int differing_rows = 0;
        for (int y = 0; y < now.height(); ++y)
            differing_rows += std::memcmp(now.row(y), kept.row(y), size_t(now.width()) * 4) != 0;
        EXPECT_EQ(differing_rows, 0) << "rows that differ";
        // Small enough for the README on the web.
        EXPECT_LT(fs::file_size(committed / name), 300u * 1024);
    }
    EXPECT_EQ(pictures, 5);
    fs::remove_all(fresh);
}

}  // namespace
