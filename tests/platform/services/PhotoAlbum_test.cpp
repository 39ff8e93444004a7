/*
 * Saves images and raw bytes to the photo album and checks both the completion's answer and the
 * files left in the folder. The completions run later, on the run loop, so each test starts its
 * saves, drains the clock and only then reads the outcomes. A setting can deny access to the
 * album, in which case nothing is written.
 */
#include "ServicesTestSupport.h"
#include "foundation/NSFileManager.h"
#include "graphics/CGContext.h"
#include "graphics/UIImage.h"
#include "services/PhotoAlbum.h"

namespace {
class PhotoAlbumTest : public ServicesTest {
 protected:
  struct Outcome {
    // Separates a completion that never ran from one that succeeded, since both leave the error
    // empty.
    bool answered = false;
    std::optional<Error> error;
    std::string path;
  };
  // The callback holds a reference, so the outcome must live until the clock has been drained.
  PhotoAlbum::Completion recorder(Outcome& outcome) {
    return [&outcome](const std::optional<Error>& error, const std::string& path) {
      outcome.answered = true;
      outcome.error = error;
      outcome.path = path;
    };
  }
  static std::shared_ptr<UIImage> redSquare() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(8, 8), true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 0, 0, 1);
    UIRectFill(CGRectMake(0, 0, 8, 8));
    // The image has to be taken while the context is still current; ending it restores the
    // previous one.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
  }
  static Data fixture(const char* name) {
    return *NSFileManager::defaultManager().contentsAtPath(std::string(KL_FIXTURES_DIR) + "/images/" + name);
  }
};

TEST_F(PhotoAlbumTest, ADeniedAlbumAnswersAccessDeniedLaterAndSavesNothing) {
  setSettings({{"KLPhotoAlbumAccessDenied", "YES"}});
  Outcome image, data;
  PhotoAlbum::saveImage(redSquare(), recorder(image));
  PhotoAlbum::saveImageData(fixture("animated.gif"), recorder(data));
  EXPECT_FALSE(image.answered) << "the album answers on the run loop";
  clock.drain();
  for (const Outcome* o : {&image, &data}) {
    ASSERT_TRUE(o->answered);
    ASSERT_TRUE(o->error.has_value());
    EXPECT_EQ(o->error->domain, PhotoAlbumErrorDomain);
    EXPECT_EQ(o->error->code, PhotoAlbumAccessDenied);
  }
  EXPECT_TRUE(filesIn(PhotoAlbum::albumPath()).empty());
}

TEST_F(PhotoAlbumTest, ImagesAndRawBytesAreSavedIntoDocumentsPhotos) {
  Outcome image, gif, garbage;
  PhotoAlbum::saveImage(redSquare(), recorder(image));
  const Data gifBytes = fixture("animated.gif");
  PhotoAlbum::saveImageData(gifBytes, recorder(gif));
  PhotoAlbum::saveImageData(Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, recorder(garbage));
  clock.drain();

  ASSERT_FALSE(image.error.has_value());
  // Numbers run across file types: the drawn image takes 0001 as a JPG and the animation takes
  // 0002 as a GIF.
  EXPECT_EQ(image.path, NSFileManager::join(PhotoAlbum::albumPath(), "IMG_0001.JPG"));
  EXPECT_NE(UIImage::imageWithContentsOfFile(image.path), nullptr);
  ASSERT_FALSE(gif.error.has_value());
  EXPECT_EQ(gif.path, NSFileManager::join(PhotoAlbum::albumPath(), "IMG_0002.GIF"));
  EXPECT_EQ(*NSFileManager::defaultManager().contentsAtPath(gif.path), gifBytes) << "bytes kept as given";
  ASSERT_TRUE(garbage.error.has_value());
  EXPECT_EQ(garbage.error->code, PhotoAlbumInvalidData);
  // The refused text leaves no file, so only the two images remain.
  EXPECT_EQ(filesIn(PhotoAlbum::albumPath()).size(), 2u);
}
}  // namespace
