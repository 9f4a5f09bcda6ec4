/*
 * Runs a VideoDecoder over short test clips and checks the pictures, the position and the log
 * lines that come out. The fixture takes it through path, open, selectCodecs, canDecode and start;
 * the decoding thread then fills the FrameQueue while the test's thread empties it under the
 * queue's mutex. As the two run side by side, waitUntil polls for a state until a deadline, and a
 * sink shared by two loggers collects messages from both threads. The hardware paths need no
 * hardware: injected functions stand for creating a device and sending a packet.
 */
#include <renderer/lumora/VideoDecoder.h>

#include <tests/media/TestMedia.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tvk::lumora::FrameQueue;
using tvk::lumora::VideoDecoder;
using tvk::lumora::VideoDecoderHardware;
using namespace std::chrono_literals;

namespace {

// Generous: the sanitizer build decodes several times slower.
constexpr auto patience = 20s;

// Keeps every message, from any thread.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // Returns a copy, so a caller can walk the messages without the lock while the decoding thread
    // goes on logging. The lock is the base class's own mutex, the one held around sink_it_.
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return m_lines;
    }

    // Compares the whole payload, without time, level or logger name. A message with a varying
    // tail needs hasPrefix.
    bool has(const std::string& text)
    {
        auto all = lines();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // For messages that end in something a test can't or won't spell out, such as a file path.
    bool hasPrefix(const std::string& prefix)
    {
        auto all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }

    // Lets a test that loops over several cases look only at the messages of the current one.
    void clear()
    {
        std::lock_guard lock(mutex_);
        m_lines.clear();
    }

    // Reports each missing line by itself and goes on to the next. The order of the lines is not
    // checked; indexOf serves for that.
    void expectAll(std::initializer_list<std::string> expected)
    {
        for (const std::string& line : expected)
            EXPECT_TRUE(has(line)) << "not logged: " << line;
    }

    // Index of the first line equal to text, or -1.
    long indexOf(const std::string& text)
    {
        auto all = lines();
        auto at = std::find(all.begin(), all.end(), text);
        return at == all.end() ? -1 : static_cast<long>(at - all.begin());
    }

protected:
    // Called by base_sink::log with mutex_ already held, so locking it again here would deadlock.
    // The payload is only a view into the message being logged and has to be copied to be kept.
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        m_lines.emplace_back(message.payload.begin(), message.payload.end());
    }
    void flush_() override {}

private:
    std::vector<std::string> m_lines;
};

// Tests the condition before the clock, so one that already holds succeeds whatever the timeout.
// The condition runs once per turn and may have effects of its own: several callers pop the queue
// in it.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = patience)
{
    // A steady clock, because a change of the system time must not stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The facts of one queue entry as plain values, so a test can still compare them when the entry
// and its frame are gone.
struct Picture
{
    // In seconds: at 25 pictures a second, neighbours lie 0.04 apart.
    double timestamp;
    int width;
    int height;
    // An AVPixelFormat, kept as the int that AVFrame stores.
    int format;
    bool planeSizesMatch;
};

// What the renderer does each frame, as fast as it can: take what is queued, under the lock.
std::vector<Picture> popQueued(FrameQueue& queue)
{
    std::vector<Picture> pictures;
    std::lock_guard lock(queue.mutex());
    // An empty result means the queue has run dry and ends the loop.
    while (auto entry = queue.pop()) {
        const AVFrame* frame = entry->frame;
        std::size_t sizes[4] = {};
        // AVFrame stores its line sizes as int, while the FFmpeg call below takes ptrdiff_t.
        const ptrdiff_t lineSizes[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2],
                                        frame->linesize[3]};
        // Works out the bytes in each plane from format, height and line sizes. For 72 rows of
        // YUV420P with line sizes 128, 64 and 64 that is 9216, 2304 and 2304, the fourth staying
        // 0.
        av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(frame->format), frame->height, lineSizes);
        // If the sizes can't be computed they stay 0, and an entry full of zeros would then
        // compare equal; asking for a first plane above 0 rules that out.
        const bool match =
            sizes[0] > 0 && std::equal(std::begin(sizes), std::end(sizes), entry->planeSizes.begin());
        pictures.push_back({entry->timestamp, frame->width, frame->height, frame->format, match});
    }
    return pictures;
}

// Gives each test its own sink and decoder. Two set-up helpers bring a decoder to the wanted
// state, and the others take pictures from its queue.
class VideoDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One sink serves both the decoder's named logger and the default logger, so the index of
        // a message also gives its order across the two.
        m_sink = std::make_shared<CaptureSink>();
        // A decoder made by an earlier test in this process may have registered its own.
        spdlog::drop("video_decoder");
        // register_logger throws if the name is already taken, which is why the name is dropped
        // first.
        spdlog::register_logger(std::make_shared<spdlog::logger>("video_decoder", m_sink));
        m_previousDefault = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("default for test", m_sink));
    }

    // The decoder goes first, while the loggers it may still write to are in place. The default
    // logger from before the test is then put back for whatever runs next in the process.
    void TearDown() override
    {
        m_decoder.reset();
        spdlog::drop("video_decoder");
        spdlog::set_default_logger(m_previousDefault);
    }

    // The renderer's set-up: path, open, selectCodecs, canDecode. Returns how far it got (0 to 3).
    int setUpDecoder(const std::string& file, VideoDecoderHardware hardware = {})
    {
        // Kept in a member so that the pointer handed to path.set() stays valid after this call.
        m_path = file;
        // When a test loops, the new decoder is built before the assignment destroys the one from
        // the previous case, so for a moment both exist.
        m_decoder = std::make_unique<VideoDecoder>(std::move(hardware));
        m_decoder->path.set(m_path.c_str());
        if (!m_decoder->open())
            return 0;
        if (!m_decoder->selectCodecs())
            return 1;
        if (!m_decoder->canDecode())
            return 2;
        return 3;
    }

    // Returns void because the ASSERT macros of gtest need it. The queue is checked after start()
    // since the helpers below dereference frameQueue() without a check.
    void openAndStart(const std::string& media, VideoDecoderHardware hardware = {})
    {
        ASSERT_EQ(setUpDecoder(VistrelTestMedia::path(media), std::move(hardware)), 3);
        m_decoder->start();
        ASSERT_NE(m_decoder->frameQueue(), nullptr);
    }

    // Pops pictures as they come until the decoder has reached the end of the file (or its thread
    // has ended) and the queue is empty.
    std::vector<Picture> decodeToEnd()
    {
        std::vector<Picture> pictures;
        const bool ended = waitUntil([&] {
            // Read before popping. Provided the end is reported only after the last push, a false
            // here means that everything is already queued and the pop below takes the rest.
            const bool decoding = m_decoder->isRunning() && !m_decoder->hasReachedEnd();
            auto popped = popQueued(*m_decoder->frameQueue());
            pictures.insert(pictures.end(), popped.begin(), popped.end());
            return !decoding && m_decoder->frameQueue()->size(true) == 0;
        });
        // An EXPECT, as ASSERT can't be used in a function that returns a value; the pictures
        // gathered so far are still returned.
        EXPECT_TRUE(ended) << "the decoder did not reach the end";
        return pictures;
    }

    // Hands every queued entry to `check` as it comes, until the decoder has reached the end and
    // the queue is empty; returns how many there were.
    int forEachPictureToEnd(const std::function<void(const FrameQueue::Entry&)>& check)
    {
        int pictures = 0;
        EXPECT_TRUE(waitUntil([&] {
            // Unlike decodeToEnd, this does not look at isRunning(): a thread that ends early,
            // without reaching the end, makes the wait time out and the test fail.
            const bool decoding = !m_decoder->hasReachedEnd();
            FrameQueue& queue = *m_decoder->frameQueue();
            std::lock_guard lock(queue.mutex());
            // The check runs with the queue locked, so it should do no more than read the entry.
            // The count goes up after each check.
            for (; auto entry = queue.pop(); ++pictures)
                check(*entry);
            // The argument is false because the lock is already held here; the calls made without
            // the lock pass true.
            return !decoding && queue.size(false) == 0;
        }));
        return pictures;
    }

    // The first picture queued after a seek.
    double firstPictureAfterSeek()
    {
        // Waits first, then only peeks: the picture stays in the queue, and a decodeToEnd that
        // follows still counts it. Without an entry the result is -1.0, which matches no picture
        // because the clips start at 0.
        m_decoder->waitForSeek();
        std::lock_guard lock(m_decoder->frameQueue()->mutex());
        auto entry = m_decoder->frameQueue()->peek();
        EXPECT_TRUE(entry) << "waitForSeek returned without a picture";
        return entry ? entry->timestamp : -1.0;
    }

    std::shared_ptr<CaptureSink> m_sink;
    std::shared_ptr<spdlog::logger> m_previousDefault;
    std::string m_path;
    // Declared last and so destroyed first, before the path and the sink, should TearDown not have
    // reset it.
    std::unique_ptr<VideoDecoder> m_decoder;
};

// One clip and what decoding all of it must give; width, height and format hold for each of its
// pictures.
struct WholeFileCase
{
    // Also the source of the test's name, so two cases must not share a clip.
    const char* media;
    int pictures;
    int width;
    int height;
    AVPixelFormat format;
};

// Joins the fixture with gtest's parameter interface, which TEST_P needs for GetParam().
class VideoDecoderWholeFile : public VideoDecoderTest, public ::testing::WithParamInterface<WholeFileCase>
{
};

} // namespace

// Decodes a clip from start to end. A decoder that forgets to flush the codec at the end of the
// file would come out some pictures short, since codecs hold pictures back for reordering.
TEST_P(VideoDecoderWholeFile, EveryPictureArrivesInOrderAndTheThreadWaitsAtTheEnd)
{
    const WholeFileCase& c = GetParam();
    openAndStart(c.media);
    const auto pictures = decodeToEnd();

    // An ASSERT, because front() and back() below need at least one picture.
    ASSERT_EQ(static_cast<int>(pictures.size()), c.pictures) << "the codec's last pictures must be drained";
    EXPECT_NEAR(pictures.front().timestamp, 0.0, 0.001);
    // All clips here run at 25 pictures a second, so each step is 1 / 25 = 0.04 s; the 50 pictures
    // of plain.mp4 run from 0 to 1.96.
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_NEAR(pictures[i].timestamp - pictures[i - 1].timestamp, 0.04, 0.001) << "picture " << i;
    for (const Picture& picture : pictures) {
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.format, c.format);
        EXPECT_TRUE(picture.planeSizesMatch);
    }
    // The thread stays, waiting for a seek.
    EXPECT_TRUE(m_decoder->hasReachedEnd());
    EXPECT_TRUE(m_decoder->isRunning());
    EXPECT_TRUE(m_sink->has("End of file: the last picture stays until a seek"));
    EXPECT_FALSE(m_sink->has("Decoding thread finished"));
    // With the queue drained, the position must be that of the last picture and not the length of
    // the file.
    EXPECT_NEAR(m_decoder->currentTimestamp(), pictures.back().timestamp, 1e-9);
    // The message is looked for right after stop(), without polling, so stop() has to return only
    // once the thread has logged its last line.
    m_decoder->stop();
    EXPECT_TRUE(m_sink->has("Decoding thread finished"));
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoDecoderWholeFile,
                         ::testing::Values(WholeFileCase{"plain.mp4", 50, 128, 72, AV_PIX_FMT_YUV420P},
                                           WholeFileCase{"sbs.mp4", 25, 128, 72, AV_PIX_FMT_YUV420P},
                                           WholeFileCase{"tb.mp4", 25, 128, 72, AV_PIX_FMT_YUV420P},
                                           WholeFileCase{"mpeg4.mp4", 25, 128, 72, AV_PIX_FMT_YUV420P},
                                           WholeFileCase{"yuv444.mp4", 25, 128, 72, AV_PIX_FMT_YUV444P},
                                           WholeFileCase{"10bit.mp4", 25, 128, 72, AV_PIX_FMT_YUV420P10LE},
                                           // Without timestamps in the stream the best-effort ones count.
                                           WholeFileCase{"raw.h264", 25, 128, 72, AV_PIX_FMT_YUV420P},
                                           // The first of the two video streams, behind an audio stream.
                                           WholeFileCase{"two-video-streams.mp4", 25, 96, 48,
                                                         AV_PIX_FMT_YUV420P}),
                         [](const ::testing::TestParamInfo<WholeFileCase>& info) {
                             std::string name = info.param.media;
                             // gtest allows only letters, digits and underscores in a test name:
                             // two-video-streams.mp4 becomes two_video_streams_mp4. The cast to
                             // unsigned char is needed because isalnum is undefined for negative
                             // values.
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// Each case names the step at which set-up must stop: 0 when open() fails, 1 when the file opens
// but selectCodecs() finds no video.
TEST_F(VideoDecoderTest, SetUpFailsClearlyOnFilesWithoutAPlayableVideo)
{
    struct Case
    {
        const char* media;
        int reached;
        const char* message;
    };
    for (const Case& c : {Case{"", 0, "Media file path is empty or null"},
                          Case{"missing.mp4", 0, "Failed to open video file: "},
                          Case{"garbage.mp4", 0, "Failed to open video file: "},
                          Case{"audio-only.mp4", 1, "Audio Codec: 1 channels, sample rate 44100"}}) {
        SCOPED_TRACE(c.media);
        // An empty name stays an empty path. The missing file is the path of a real clip with a
        // suffix added, so the folder exists and only the file does not.
        const std::string file = *c.media == 0 ? std::string()
                                 : std::string(c.media) == "missing.mp4"
                                     ? VistrelTestMedia::path("plain.mp4") + ".missing"
                                     : VistrelTestMedia::path(c.media);
        EXPECT_EQ(setUpDecoder(file), c.reached);
        EXPECT_TRUE(m_sink->hasPrefix(c.message));
        EXPECT_EQ(m_decoder->duration(true), 0.0) << "no video stream was chosen";
        // No thread was started that could carry out this seek, so a waitForSeek() that waited
        // regardless would hang the test.
        m_decoder->seek(1.0);
        m_decoder->waitForSeek(); // nothing to wait for: returns at once
    }
}

// Damage costs just the picture it hits: decoding goes on, one warning is logged and the end of
// the file is still reached.
TEST_F(VideoDecoderTest, ADamagedPacketIsSkippedAndEveryOtherPictureArrives)
{
    struct Case
    {
        const char* media;
        std::size_t pictures; // as many as ffmpeg shows of the clip
    };
    // 107 pictures with packet 50 damaged, and with the last packet cut short: one picture lost
    // each; 50 pictures cut half way, the index promising the rest.
    for (const Case& c :
         {Case{"damaged-middle.mp4", 106}, Case{"truncated-tail.mp4", 106}, Case{"truncated.mp4", 24}}) {
        SCOPED_TRACE(c.media);
        // The warnings are counted below, so those of the previous clip must not be among them.
        m_sink->clear();
        openAndStart(c.media);
        const auto pictures = decodeToEnd();
        EXPECT_EQ(pictures.size(), c.pictures);
        // Only the order is checked, not the 0.04 step, because a lost picture leaves a gap.
        for (std::size_t i = 1; i < pictures.size(); ++i)
            EXPECT_GT(pictures[i].timestamp, pictures[i - 1].timestamp);
        const auto lines = m_sink->lines();
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("Skipping a damaged"); }),
            1)
            << "one warning for the damaged packet";
        EXPECT_TRUE(m_decoder->isRunning());
        EXPECT_TRUE(m_decoder->hasReachedEnd());
    }
}

// Reads the clamped target from the log line of the seek.
TEST_F(VideoDecoderTest, SeekTargetsAreClampedToTheMedia)
{
    struct Case
    {
        const char* media;
        double target;
        const char* logged;
    };
    // plain.mp4 lasts 2 s, so 100 becomes 2 and -5 becomes 0. NaN has a case of its own because it
    // compares false with both bounds and can slip through a plain clamp. The space at the end of
    // each prefix closes the number: "At 2 " does not match "At 2.5".
    for (const Case& c : {Case{"plain.mp4", -5.0, ">>>>>>>>>>>>>>> SEEKING At 0 "},
                          Case{"plain.mp4", 100.0, ">>>>>>>>>>>>>>> SEEKING At 2 "},
                          Case{"plain.mp4", std::nan(""), ">>>>>>>>>>>>>>> SEEKING At 0 "},
                          // A stream that states no duration: every seek goes to 0.
                          Case{"raw.h264", 0.5, ">>>>>>>>>>>>>>> SEEKING At 0 "}}) {
        SCOPED_TRACE(std::string(c.media) + " " + std::to_string(c.target));
        m_sink->clear();
        openAndStart(c.media);
        m_decoder->seek(c.target);
        m_decoder->waitForSeek();
        // Polled, as the line may be written by the decoding thread.
        EXPECT_TRUE(waitUntil([&] { return m_sink->hasPrefix(c.logged); }));
    }
}

TEST_F(VideoDecoderTest, TheFirstPictureAfterASeekIsTheOneOnScreenAtTheTarget)
{
    // The expected picture is the target divided by 0.04, rounded down. 1.3 gives 32.5, so picture
    // 32 at 1.28; decoding has to start at the key picture at 0.96 and drop those in between. 7.3
    // gives 182.5, so picture 182 at 7.28, with the only key picture at 0. A target of 5.0 in
    // plain.mp4 lies past the end and gives the last picture, 1.96.
    struct Case
    {
        const char* media;
        double target;
        double picture; // the last one starting at or before the target
    };
    // plain.mp4: 25 pictures a second, a key picture every 12 (0, 0.48, ... 1.92). sparse-keys.mp4:
    // eight seconds with one key picture, at 0.
    for (const Case& c :
         {Case{"plain.mp4", 1.3, 1.28}, Case{"plain.mp4", 0.5, 0.48}, Case{"plain.mp4", 1.0, 1.0},
          // After the last key picture, and at the very end.
          Case{"plain.mp4", 1.95, 1.92}, Case{"plain.mp4", 5.0, 1.96}, Case{"sparse-keys.mp4", 5.0, 5.0},
          Case{"sparse-keys.mp4", 7.3, 7.28}}) {
        SCOPED_TRACE(std::string(c.media) + " at " + std::to_string(c.target));
        openAndStart(c.media);
        // The thread waits in push with pictures from before the seek, which must not count as
        // the seek's first picture.
        ASSERT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) == FrameQueue::capacity; }));
        m_decoder->seek(c.target);
        EXPECT_NEAR(firstPictureAfterSeek(), c.picture, 0.001);
        // Playing goes on from there.
        ASSERT_TRUE(
            waitUntil([&] { return m_decoder->frameQueue()->size(true) > 1 || m_decoder->hasReachedEnd(); }));
    }
}

TEST_F(VideoDecoderTest, ABackwardSeekAlsoShowsThePictureAtItsTarget)
{
    // Decode on past 5 s of the clip with a single key picture, hold the thread so that the
    // position stands still, and go back 1.3 s from there.
    openAndStart("sparse-keys.mp4");
    // Popping inside the condition keeps room in the queue; otherwise the thread would wait in
    // push and the position would never pass 5 s.
    ASSERT_TRUE(waitUntil([&] {
        popQueued(*m_decoder->frameQueue());
        return m_decoder->currentTimestamp() > 5.0;
    }));
    m_decoder->paused.set(true);
    // Gives the thread time to finish what it has in hand. If the position still moved after being
    // read below, the target computed here and the one seekRelative uses would differ.
    std::this_thread::sleep_for(20ms);
    const double target = m_decoder->currentTimestamp() - 1.3;
    m_decoder->seekRelative(-1.3);
    // From a position of 5.04 the target is 3.74, which is 93.5 pictures in, so picture 93 at 3.72
    // is expected. The 1e-6 keeps rounding errors from pushing a target that lies exactly on a
    // picture down to the one before.
    EXPECT_NEAR(firstPictureAfterSeek(), std::floor(target / 0.04 + 1e-6) * 0.04, 0.001) << target;
    EXPECT_TRUE(m_sink->hasPrefix(">>>>>>>>>>>>>>> SEEKING At "));
}

// Pausing before start() must not leave the screen empty: one picture still has to come through.
TEST_F(VideoDecoderTest, StartedWhilePausedTheFirstPictureArrivesAndTheThreadHolds)
{
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("plain.mp4")), 3);
    m_decoder->paused.set(true);
    m_decoder->start();
    ASSERT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) > 0; }));
    std::this_thread::sleep_for(100ms);
    // Popping makes room. A thread that was merely waiting on a full queue would now push again,
    // and the size check after the next sleep would show it.
    ASSERT_EQ(popQueued(*m_decoder->frameQueue()).front().timestamp, 0.0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_decoder->frameQueue()->size(true), 0u) << "held after the first picture";
    // At 0.04 s a picture, this allows the position to be at most picture 4, at 0.16.
    EXPECT_LT(m_decoder->currentTimestamp(), 0.2) << "only the packets in hand";
    EXPECT_TRUE(m_decoder->isRunning());

    m_decoder->paused.set(false);
    EXPECT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) == FrameQueue::capacity; }));
}

// A seek has to get through a pause far enough to deliver its picture, and no further.
TEST_F(VideoDecoderTest, SeekWhilePausedShowsTheTargetAndStaysPaused)
{
    openAndStart("plain.mp4");
    ASSERT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) > 0; }));
    m_decoder->paused.set(true);
    m_decoder->seek(1.0);
    EXPECT_NEAR(firstPictureAfterSeek(), 1.0, 0.001);

    // The thread is held again right after that picture: nothing more arrives while paused.
    popQueued(*m_decoder->frameQueue());
    // The position is compared as well as the queue size, since a thread that decoded on without
    // pushing would leave the queue empty too.
    const double heldAt = m_decoder->currentTimestamp();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_decoder->frameQueue()->size(true), 0u);
    EXPECT_EQ(m_decoder->currentTimestamp(), heldAt);

    m_decoder->paused.set(false);
    EXPECT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) > 0; }));
}

TEST_F(VideoDecoderTest, PauseRightAfterASeekStillLetsTheSeekFinish)
{
    openAndStart("plain.mp4");
    // The thread waits in push, so the pause comes before it has carried out the seek.
    ASSERT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) == FrameQueue::capacity; }));
    m_decoder->seek(1.0);
    m_decoder->paused.set(true);
    // Waits on another thread, so that a waitForSeek() that never returns becomes a failed
    // assertion instead of a hung test.
    auto waited = std::async(std::launch::async, [&] { return firstPictureAfterSeek(); });
    const bool returned = waited.wait_for(patience) == std::future_status::ready;
    // The destructor of a future from std::async blocks until its task is done. Leaving the test
    // with the wait still pending would hang there, so the decoder is stopped first.
    if (!returned)
        m_decoder->stop(); // ends the thread, and with it the wait
    ASSERT_TRUE(returned) << "waitForSeek waits on a held thread";
    EXPECT_NEAR(waited.get(), 1.0, 0.001);
}

// Uses the same decoder for a second file, going through open, selectCodecs and canDecode again
// before the first start().
TEST_F(VideoDecoderTest, ReopeningChoosesTheStreamOfTheNewFile)
{
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("plain.mp4")), 3);
    // Stream 0 of the next file is audio; the decoder must not keep the closed file's choice.
    const std::string next = VistrelTestMedia::path("two-video-streams.mp4");
    m_decoder->path.set(next.c_str());
    ASSERT_TRUE(m_decoder->open());
    ASSERT_TRUE(m_decoder->selectCodecs());
    ASSERT_TRUE(m_decoder->canDecode());
    m_decoder->start();
    const auto pictures = decodeToEnd();
    ASSERT_EQ(pictures.size(), 25u);
    // Tells the files apart: the first video stream here is 96 wide, plain.mp4 is 128.
    EXPECT_EQ(pictures.front().width, 96);
}

// Reaching the end is not final: each seek must clear that state and bring decoding back.
TEST_F(VideoDecoderTest, SeeksAfterTheEndPlayAgain)
{
    openAndStart("plain.mp4");
    decodeToEnd();
    m_decoder->seek(0.5);
    EXPECT_NEAR(firstPictureAfterSeek(), 0.48, 0.001);
    EXPECT_FALSE(m_decoder->hasReachedEnd());
    // To the end again, by a seek into the last eight pictures, and back once more.
    m_decoder->seek(1.9);
    // 1.9 / 0.04 = 47.5, so picture 47 at 1.88.
    EXPECT_NEAR(firstPictureAfterSeek(), 1.88, 0.001);
    const auto tail = decodeToEnd();
    // Pictures 47, 48 and 49, at 1.88, 1.92 and 1.96. The first was only peeked at above and is
    // therefore still counted.
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_NEAR(tail.back().timestamp, 1.96, 0.001);
    m_decoder->seek(0.0);
    EXPECT_NEAR(firstPictureAfterSeek(), 0.0, 0.001);
    EXPECT_EQ(decodeToEnd().size(), 50u);
}

TEST_F(VideoDecoderTest, StopReturnsAtOnceWhileTheThreadWaitsOnAFullQueue)
{
    openAndStart("plain.mp4");
    ASSERT_TRUE(waitUntil([&] { return m_decoder->frameQueue()->size(true) == FrameQueue::capacity; }));
    std::this_thread::sleep_for(20ms); // let the thread reach its waiting push
    // Run through std::async so that the time stop() takes can be measured against the deadline.
    auto stopped = std::async(std::launch::async, [&] { m_decoder->stop(); });
    ASSERT_EQ(stopped.wait_for(patience), std::future_status::ready);
    // stop() also takes the queue away, so frameQueue() must be fetched anew after the next
    // start().
    EXPECT_EQ(m_decoder->frameQueue(), nullptr);
    EXPECT_FALSE(m_decoder->isRunning());
}

TEST_F(VideoDecoderTest, StopWhilePausedEndsTheThread)
{
    openAndStart("plain.mp4");
    m_decoder->paused.set(true);
    auto stopped = std::async(std::launch::async, [&] { m_decoder->stop(); });
    // The pause is still set at this point, so stop() itself has to wake the held thread.
    ASSERT_EQ(stopped.wait_for(patience), std::future_status::ready);
    m_decoder->paused.set(false);
}

namespace {

// Walks FFmpeg's list of device types, which begins after NONE and ends with NONE. Being listed
// means that this FFmpeg was built with the type, not that the machine has such a device.
bool isListed(AVHWDeviceType type)
{
    for (auto listed = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); listed != AV_HWDEVICE_TYPE_NONE;
         listed = av_hwdevice_iterate_types(listed)) {
        if (listed == type)
            return true;
    }
    return false;
}

// Goes through the decoder's hardware configurations until the null that ends them. Only those set
// up through a device context count; a type offered by another method alone gives false.
bool h264HasDeviceConfig(AVHWDeviceType type)
{
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    for (int i = 0; const AVCodecHWConfig* config = avcodec_get_hw_config(h264, i); ++i) {
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type)
            return true;
    }
    return false;
}

// A device context of the right type that is never initialised: enough for the set-up, and the
// decoder never reaches it because the injected send fails first.
int fakeDevice(AVBufferRef** device, AVHWDeviceType type)
{
    *device = av_hwdevice_ctx_alloc(type);
    // The allocation gives null when memory runs out or when FFmpeg was built without the type. On
    // success the caller owns the reference.
    return *device ? 0 : AVERROR(ENOMEM);
}

// Fails like a machine without the device and leaves the output pointer untouched.
int failedDevice(AVBufferRef**, AVHWDeviceType)
{
    return AVERROR(ENODEV);
}

} // namespace

// Hardware that can't be used is no set-up error: all steps must still succeed and leave a
// software decoder.
TEST_F(VideoDecoderTest, HardwareThatCannotDecodeLeavesSoftwareDecoding)
{
    // DXVA2 belongs to Windows; the H.264 decoder takes QSV devices only through its own wrapper.
    if (isListed(AV_HWDEVICE_TYPE_DXVA2) || !isListed(AV_HWDEVICE_TYPE_VAAPI) ||
        !isListed(AV_HWDEVICE_TYPE_QSV) || h264HasDeviceConfig(AV_HWDEVICE_TYPE_QSV))
        GTEST_SKIP() << "this FFmpeg lists other device types or configurations";
    struct Case
    {
        const char* what;
        std::vector<AVHWDeviceType> candidates;
        int (*createDevice)(AVBufferRef**, AVHWDeviceType);
        // Lines that must all appear, in whatever order.
        std::initializer_list<std::string> logged;
    };
    for (const Case& c :
         {Case{"no device starts",
               {AV_HWDEVICE_TYPE_DXVA2, AV_HWDEVICE_TYPE_VAAPI},
               failedDevice,
               {"dxva2 Video Decoder is not available", "vaapi listed but failed to initialize",
                "No suitable hardware decoding found",
                "No hardware decoding available - using software decoding", "Decoder HW support: false",
                "Using software decoding"}},
          // Only the first device that starts is tried, even though VAAPI would fit.
          Case{"the device has no configuration for the codec",
               {AV_HWDEVICE_TYPE_QSV, AV_HWDEVICE_TYPE_VAAPI},
               fakeDevice,
               {"qsv Video Decoder available", "Decoder h264 does not support device type qsv.",
                "Decoder HW support: false", "Using software decoding"}}}) {
        SCOPED_TRACE(c.what);
        m_sink->clear();
        VideoDecoderHardware hardware;
        hardware.candidates = c.candidates;
        hardware.createDevice = c.createDevice;
        ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("plain.mp4"), hardware), 3);
        EXPECT_FALSE(m_decoder->isHardwareDecoding());
        m_sink->expectAll(c.logged);
        // Absent in both cases for different reasons: in the first VAAPI fails to start, in the
        // second it is never tried.
        EXPECT_FALSE(m_sink->has("vaapi Video Decoder available"));
    }
}

TEST_F(VideoDecoderTest, DeviceThatFailsAtSetUpFallsBackToSoftwareBeforeDecoding)
{
    if (!isListed(AV_HWDEVICE_TYPE_VAAPI) || !h264HasDeviceConfig(AV_HWDEVICE_TYPE_VAAPI))
        GTEST_SKIP() << "this FFmpeg's H.264 decoder has no VAAPI device configuration";
    VideoDecoderHardware hardware;
    hardware.candidates = {AV_HWDEVICE_TYPE_VAAPI};
    int calls = 0; // the probe's device starts, the decoder's does not
    hardware.createDevice = [&](AVBufferRef** device, AVHWDeviceType type) {
        // The first call succeeds, so hardware support is reported as true; the next one fails,
        // and set-up has to fall back after having already chosen hardware.
        return ++calls == 1 ? fakeDevice(device, type) : failedDevice(device, type);
    };
    openAndStart("plain.mp4", hardware);
    EXPECT_FALSE(m_decoder->isHardwareDecoding());
    m_sink->expectAll({fmt::format("HW Pixel Format {} for device type vaapi", int(AV_PIX_FMT_VAAPI)),
                       "Decoder HW support: true", "Failed to create specified HW device.",
                       "Hardware decoding initialization failed - falling back to software decoding",
                       "Using software decoding"});
    // No picture may be lost, since the fallback happens before the first packet.
    EXPECT_EQ(decodeToEnd().size(), 50u);
}

TEST_F(VideoDecoderTest, HardwareFailureWhileDecodingSwitchesToSoftwareAndKeepsEveryPicture)
{
    if (!isListed(AV_HWDEVICE_TYPE_VAAPI) || !h264HasDeviceConfig(AV_HWDEVICE_TYPE_VAAPI))
        GTEST_SKIP() << "this FFmpeg's H.264 decoder has no VAAPI device configuration";
    VideoDecoderHardware hardware;
    hardware.candidates = {AV_HWDEVICE_TYPE_VAAPI};
    hardware.createDevice = fakeDevice;
    // The hardware decoder rejects its first packet; the software one decodes.
    hardware.sendPacket = [](AVCodecContext* context, const AVPacket* packet) {
        // Only a hardware context carries a hw_device_ctx, so this tells the two decoders apart.
        // After the switch the new context has none, and its packets go to the real FFmpeg call.
        return context->hw_device_ctx ? AVERROR_EXTERNAL : avcodec_send_packet(context, packet);
    };
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("plain.mp4"), hardware), 3);
    EXPECT_TRUE(m_decoder->isHardwareDecoding());
    EXPECT_TRUE(m_sink->has("Successfully initialized hardware decoding with vaapi"));
    m_decoder->start();

    const auto pictures = decodeToEnd();
    EXPECT_FALSE(m_decoder->isHardwareDecoding());
    EXPECT_EQ(pictures.size(), 50u) << "the rejected packet is decoded again in software";
    const long failed =
        m_sink->indexOf(fmt::format("Error while sending a packet to the decoder: {}", AVERROR_EXTERNAL));
    const long switched = m_sink->indexOf("Successfully switched to software decoding");
    // indexOf gives -1 for a line that was not logged. The order check below would otherwise pass
    // with the failure line missing.
    ASSERT_GE(failed, 0);
    EXPECT_GT(switched, failed);
    m_sink->expectAll(
        {fmt::format("Hardware decoding failed (error {}), attempting fallback to software decoding",
                     AVERROR_EXTERNAL),
         "Retrying packet decode after fallback to software",
         "Hardware decoding failed during runtime - falling back to software decoding"});
}

TEST_F(VideoDecoderTest, PicturesConvertedOnTheDecodingThreadKeepTheirColours)
{
    // A full-range BT.709 clip: a wrong range or matrix moves red by 10 and more.
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("red.mp4")), 3);
    // Set before start(), so that the first picture is already converted.
    m_decoder->setOutputFormat(AV_PIX_FMT_RGBA);
    m_decoder->start();
    const int pictures = forEachPictureToEnd([](const FrameQueue::Entry& entry) {
        const AVFrame* frame = entry.frame;
        EXPECT_EQ(frame->format, AV_PIX_FMT_RGBA);
        // The size counts whole rows as stored, including any padding at their ends.
        EXPECT_EQ(entry.planeSizes[0], static_cast<std::size_t>(frame->linesize[0] * frame->height));
        // Row 32, pixel 32 of a 64x64 picture. Rows are linesize bytes apart, which may be more
        // than 64 * 4, and a pixel takes 4 bytes.
        const std::uint8_t* centre = frame->data[0] + 32 * frame->linesize[0] + 32 * 4;
        EXPECT_NEAR(centre[0], 255, 3);
        EXPECT_NEAR(centre[1], 0, 3);
        EXPECT_NEAR(centre[2], 0, 3);
        EXPECT_EQ(centre[3], 255);
    });
    EXPECT_EQ(pictures, 10);
}

TEST_F(VideoDecoderTest, ConvertedPicturesAreWrittenIntoTheGivenMemoryWhileThereIsSome)
{
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("red.mp4")), 3);
    // Room for three pictures, marked by their buffers' opaque value; the others the decoder
    // allocates itself.
    std::mutex mutex;
    std::vector<std::size_t> asked;
    int given = 0;
    // Only its address matters, as a tag that no other buffer carries.
    static int mark;
    m_decoder->setOutputFormat(AV_PIX_FMT_RGBA, [&](std::size_t size) -> AVBufferRef* {
        std::lock_guard lock(mutex);
        asked.push_back(size);
        // Null means that no memory is left. The decoder must then allocate for itself and neither
        // fail nor drop the picture.
        if (given == 3)
            return nullptr;
        ++given;
        // The block comes from av_malloc, so the callback frees it with av_free; FFmpeg calls it
        // when the last reference to the buffer goes.
        return av_buffer_create(
            static_cast<uint8_t*>(av_malloc(size)), size, [](void*, uint8_t* data) { av_free(data); }, &mark,
            0);
    });
    m_decoder->start();
    int inGivenMemory = 0;
    const int pictures = forEachPictureToEnd([&](const FrameQueue::Entry& entry) {
        const AVFrame* frame = entry.frame;
        // The tag shows whose buffer it is. The second test shows that the pixels start at the
        // beginning of that memory.
        if (av_buffer_get_opaque(frame->buf[0]) == &mark && frame->data[0] == frame->buf[0]->data)
            ++inGivenMemory;
        // Rows aligned to 64 bytes, whoever allocated the picture.
        EXPECT_EQ(frame->linesize[0] % 64, 0);
        const std::uint8_t* centre = frame->data[0] + 32 * frame->linesize[0] + 32 * 4;
        EXPECT_NEAR(centre[0], 255, 3);
    });
    EXPECT_EQ(pictures, 10);
    EXPECT_EQ(inGivenMemory, 3);
    ASSERT_FALSE(asked.empty());
    // 64 pixels of 4 bytes make a row of 256 bytes, already a multiple of 64 and so without
    // padding; 64 rows make 16384 bytes.
    EXPECT_EQ(asked.front(), 64u * 4 * 64) << "one 64x64 RGBA picture";
}

// A smaller size is taken as asked, a larger one stops at the decoded size, and 0x0 also means the
// decoded size.
TEST_F(VideoDecoderTest, ConvertedPicturesAreScaledToTheAskedSizeButNeverUp)
{
    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // Red beside blue, 128x64 as decoded.
    for (const Case c : {Case{32, 16, 32, 16}, Case{1000, 1000, 128, 64}, Case{0, 0, 128, 64}}) {
        SCOPED_TRACE(testing::Message() << "asked for " << c.width << "x" << c.height);
        ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("red-blue-sbs.mp4")), 3);
        m_decoder->setOutputFormat(AV_PIX_FMT_RGBA);
        m_decoder->setOutputSize(c.width, c.height);
        m_decoder->start();
        const int pictures = forEachPictureToEnd([&](const FrameQueue::Entry& entry) {
            const AVFrame* frame = entry.frame;
            // An ASSERT leaves this callback at once, so the pixels below are not read from a
            // picture of another size.
            ASSERT_EQ(frame->width, c.expectedWidth);
            ASSERT_EQ(frame->height, c.expectedHeight);
            EXPECT_EQ(entry.planeSizes[0], static_cast<std::size_t>(frame->linesize[0] * frame->height));
            const int row = frame->height / 2;
            // Samples the middle of each half, away from the edge where the colours blend. At
            // 32x16 that is row 8, pixels 8 and 24; at 128x64 it is row 32, pixels 32 and 96.
            const std::uint8_t* left = frame->data[0] + row * frame->linesize[0] + (frame->width / 4) * 4;
            const std::uint8_t* right = frame->data[0] + row * frame->linesize[0] + (frame->width * 3 / 4) * 4;
            EXPECT_NEAR(left[0], 255, 8);
            EXPECT_NEAR(left[2], 0, 8);
            EXPECT_NEAR(right[0], 0, 8);
            EXPECT_NEAR(right[2], 255, 8);
        });
        EXPECT_EQ(pictures, 10);
        // Ends this case's decoder before the next one is built.
        m_decoder.reset();
    }
}

// The clip decodes to YUV420P10LE, with two bytes a sample. After conversion the plane sizes must
// be those of the one-byte format, which popQueued works out from the frame itself.
TEST_F(VideoDecoderTest, TenBitPicturesConvertToEightBitPlanes)
{
    ASSERT_EQ(setUpDecoder(VistrelTestMedia::path("10bit.mp4")), 3);
    m_decoder->setOutputFormat(AV_PIX_FMT_YUV420P);
    m_decoder->start();
    const auto pictures = decodeToEnd();
    ASSERT_EQ(pictures.size(), 25u);
    for (const Picture& picture : pictures) {
        EXPECT_EQ(picture.format, AV_PIX_FMT_YUV420P);
        EXPECT_TRUE(picture.planeSizesMatch);
    }
}
