#!/usr/bin/env bash
# Makes the test media with the ffmpeg tool from its lavfi sources, so nothing third-party is
# committed.
#
#   make-media.sh <output dir> [name ...]
#
# Without names it makes the default set (the small clips the tests use); a name makes that one
# file, which is how the larger, slower ones (e.g. sbs-3840x1080.mp4 for the benchmark) are asked
# for. A file is made again only when this script is newer than it. Several test processes may
# call this at once: they take turns on a lock in the output folder.
#
# To add a clip: write a make_<name> function (dots and dashes in the name become underscores)
# that writes "$tmp" and, for the default set, add its name to default_media.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 <output dir> [name ...]" >&2
    exit 2
fi
out=$1
shift
script=$(readlink -f "$0")
mkdir -p "$out"
cd "$out"
exec 9>.lock
flock 9

default_media=(
    plain.mp4 sbs.mp4 tb.mp4 red.mp4 audio-only.mp4 two-video-streams.mp4 raw.h264
    mpeg4.mp4 yuv444.mp4 10bit.mp4 truncated.mp4 garbage.mp4 red-blue-sbs.mp4 damaged-middle.mp4
    truncated-tail.mp4 sparse-keys.mp4 red-blue-sbs-444.mp4
)

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# 25 pictures a second with a key picture every 12, B-pictures on: pictures leave the decoder
# out of order and late, which is what the queue and the end-of-file drain must cope with.
h264=(-c:v libx264 -preset ultrafast -bf 2 -g 12 -keyint_min 12 -sc_threshold 0)

make_plain_mp4() { ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=2 "${h264[@]}" -pix_fmt yuv420p -f mp4 "$tmp"; }

make_sbs_mp4() {
    ff -f lavfi -i testsrc2=size=64x72:rate=25:duration=1 -f lavfi -i smptebars=size=64x72:rate=25:duration=1 \
        -filter_complex hstack "${h264[@]}" -pix_fmt yuv420p -f mp4 "$tmp"
}

make_tb_mp4() {
    ff -f lavfi -i testsrc2=size=128x36:rate=25:duration=1 -f lavfi -i smptebars=size=128x36:rate=25:duration=1 \
        -filter_complex vstack "${h264[@]}" -pix_fmt yuv420p -f mp4 "$tmp"
}

# Full-range BT.709, so a colour conversion that ignores the frame's range or matrix shows.
make_red_mp4() {
    ff -f lavfi -i color=c=red:size=64x64:rate=25:duration=0.4 \
        "${h264[@]}" -vf scale=out_range=full:out_color_matrix=bt709 -color_range pc -colorspace bt709 \
        -pix_fmt yuvj420p -f mp4 "$tmp"
}

make_audio_only_mp4() { ff -f lavfi -i sine=frequency=440:duration=1 -c:a aac -f mp4 "$tmp"; }

# The first video stream is 96x48, the second 64x32, with audio between them.
make_two_video_streams_mp4() {
    ff -f lavfi -i testsrc2=size=96x48:rate=25:duration=1 -f lavfi -i sine=duration=1 \
        -f lavfi -i testsrc=size=64x32:rate=25:duration=1 -map 1:a -map 0:v -map 2:v -c:a aac \
        "${h264[@]}" -pix_fmt yuv420p -f mp4 "$tmp"
}

# An Annex B elementary stream: no container, so no duration and no timestamps of its own.
make_raw_h264() { ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=1 "${h264[@]}" -pix_fmt yuv420p -f h264 "$tmp"; }

make_mpeg4_mp4() {
    ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=1 -c:v mpeg4 -bf 2 -g 12 -pix_fmt yuv420p -f mp4 "$tmp"
}

make_yuv444_mp4() { ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=1 "${h264[@]}" -pix_fmt yuv444p -f mp4 "$tmp"; }

make_10bit_mp4() { ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=1 "${h264[@]}" -pix_fmt yuv420p10le -f mp4 "$tmp"; }

# The index up front, then cut in the middle of the picture data: the file opens and its
# packets run out (or come short) half way.
make_truncated_mp4() {
    ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=2 "${h264[@]}" -pix_fmt yuv420p -movflags +faststart \
        -f mp4 "$tmp.full"
    head -c $(($(stat -c %s "$tmp.full") / 2)) "$tmp.full" >"$tmp"
    rm -f "$tmp.full"
}

# The size and byte offset of packet <n> (counted from 1 in file order) of a file's first stream.
packet_at() { ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 "$1" | sed -n "$2p"; }

# 107 pictures, the 50th packet in the file overwritten from its start: its length field no
# longer fits, so the decoder rejects that one packet and decodes the others.
make_damaged_middle_mp4() {
    ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=4.28 "${h264[@]}" -pix_fmt yuv420p -f mp4 "$tmp"
    IFS=, read -r _ pos < <(packet_at "$tmp" 50)
    head -c 64 /dev/zero | tr '\0' '\377' | dd of="$tmp" bs=1 seek="$pos" conv=notrunc status=none
}

# 107 pictures with the index up front, cut half way into the last packet.
make_truncated_tail_mp4() {
    ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=4.28 "${h264[@]}" -pix_fmt yuv420p -movflags +faststart \
        -f mp4 "$tmp.full"
    IFS=, read -r size pos < <(packet_at "$tmp.full" 107)
    head -c $((pos + size / 2)) "$tmp.full" >"$tmp"
    rm -f "$tmp.full"
}

# Eight seconds with libx264's default key-picture interval (250): the only key picture is the
# first, as in many real clips, so every seek starts decoding at 0.
make_sparse_keys_mp4() {
    ff -f lavfi -i testsrc2=size=128x72:rate=25:duration=8 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4 "$tmp"
}

# Noise bytes from a fixed seed: no container, no codec, the same every time.
make_garbage_mp4() { ff -f lavfi -i anoisesrc=seed=7:duration=0.5:sample_rate=48000 -f u8 "$tmp"; }

make_sbs_3840x1080_mp4() {
    ff -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=4 -f lavfi -i testsrc=size=1920x1080:rate=30:duration=4 \
        -filter_complex hstack -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -f mp4 "$tmp"
}

# Red beside blue, ordinary limited-range BT.709: each eye of a side-by-side picture shows its own
# colour, and a conversion that takes the picture as full range shows washed-out colours.
make_red_blue_sbs_mp4() {
    ff -f lavfi -i color=c=red:size=64x64:rate=25:duration=0.4 -f lavfi -i color=c=blue:size=64x64:rate=25:duration=0.4 \
        -filter_complex "hstack,scale=out_range=tv:out_color_matrix=bt709" "${h264[@]}" -color_range tv \
        -colorspace bt709 -pix_fmt yuv420p -f mp4 "$tmp"
}

# The same in 4:4:4 with the BT.601 matrix: a format no texture takes as decoded.
make_red_blue_sbs_444_mp4() {
    ff -f lavfi -i color=c=red:size=64x64:rate=25:duration=0.4 -f lavfi -i color=c=blue:size=64x64:rate=25:duration=0.4 \
        -filter_complex "hstack,scale=out_range=tv:out_color_matrix=bt601" "${h264[@]}" -color_range tv \
        -colorspace smpte170m -pix_fmt yuv444p -f mp4 "$tmp"
}

# 1080p60 side by side, ten seconds, for the playback benchmark.
make_sbs_3840x1080_60_mp4() {
    ff -f lavfi -i testsrc2=size=1920x1080:rate=60:duration=10 -f lavfi -i testsrc=size=1920x1080:rate=60:duration=10 \
        -filter_complex hstack -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -f mp4 "$tmp"
}

# The window playback benchmark's other clips: half side by side at 1920x1080, 60 a second, and
# top/bottom 3840x2160 (two 3840x1080 eyes), 30 a second; ten seconds each.
make_sbs_1920x1080_60_mp4() {
    ff -f lavfi -i testsrc2=size=960x1080:rate=60:duration=10 -f lavfi -i testsrc=size=960x1080:rate=60:duration=10 \
        -filter_complex hstack -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -f mp4 "$tmp"
}
make_tb_3840x2160_30_mp4() {
    ff -f lavfi -i testsrc2=size=3840x1080:rate=30:duration=10 -f lavfi -i testsrc=size=3840x1080:rate=30:duration=10 \
        -filter_complex vstack -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -f mp4 "$tmp"
}

# Still pictures for the stereo image: side by side (red beside blue) and top/bottom (red above
# blue), in the picture formats the scene model reads: PNG, JPEG and TIFF.
still() { ff -f lavfi -i "$1" -frames:v 1 -c:v "$2" -pix_fmt "$3" -f image2 "$tmp"; }
red_blue() { echo "color=c=red:size=$1,split[a],[a]$2=inputs=2,drawbox=x=$3:y=$4:w=$5:h=$6:color=blue:t=fill"; }
make_sbs_3840x1080_png() { still "$(red_blue 1920x1080 hstack 1920 0 1920 1080)" png rgb24; }
make_tb_1920x2160_png() { still "$(red_blue 1920x1080 vstack 0 1080 1920 1080)" png rgb24; }
make_red_blue_tb_png() { still "$(red_blue 32x32 vstack 0 32 32 32)" png rgb24; }
make_red_blue_sbs_png() { still "$(red_blue 32x32 hstack 32 0 32 32)" png rgb24; }
make_red_blue_sbs_jpg() { still "$(red_blue 32x32 hstack 32 0 32 32)" mjpeg yuvj444p; }
make_red_blue_sbs_tif() { still "$(red_blue 32x32 hstack 32 0 32 32)" tiff rgb24; }
make_square_png() { still "color=c=green:size=64x64" png rgb24; }
# Wider than the largest image of many devices (16384 texels): red beside blue, 20000 x 320.
make_red_blue_sbs_20000x320_png() { still "$(red_blue 10000x320 hstack 10000 0 10000 320)" png rgb24; }

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
    names=("${default_media[@]}")
fi
for name in "${names[@]}"; do
    if [[ -f $name && $name -nt $script ]]; then
        continue
    fi
    maker=make_${name//[.-]/_}
    if ! declare -F "$maker" >/dev/null; then
        echo "$0: no recipe for $name" >&2
        exit 2
    fi
    tmp=.$name.tmp
    "$maker"
    mv -f "$tmp" "$name"
done
