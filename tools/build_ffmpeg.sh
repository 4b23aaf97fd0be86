#!/usr/bin/env bash
# Builds the player's own FFmpeg: audio demuxers, parsers and decoders,
# libswresample and the file protocol, nothing else (no video, no network, no
# external libraries, no programs, no documentation), static and
# position-independent, from Debian's own source package of the FFmpeg
# version installed on this machine.
#
#   bash tools/build_ffmpeg.sh CACHE_DIR
#
# Prints the installation prefix. It is built once and kept in
# CACHE_DIR/ffmpeg/<version>-<configuration's hash>: later calls (another
# build tree beside it, a later set-up) print the prefix at once. Needs a
# deb-src entry for Debian's archive (setup.sh adds it) and dpkg-dev.
set -euo pipefail
cache="${1:?usage: build_ffmpeg.sh CACHE_DIR}"

# What a music player reads. Everything that played with Debian's FFmpeg
# keeps playing: MP3 (and MP1/MP2), WAV and W64, AAC (ADTS, LATM), AC3 and
# E-AC3 (and TrueHD/MLP, DTS, common in MKA), WMA 1/2/Pro/Lossless/Voice,
# M4A (AAC, ALAC, ALS), Ogg (Vorbis, Opus, FLAC, Speex), FLAC, Opus, APE,
# WavPack, Musepack, TTA, TAK, Shorten, AIFF, CAF, AU, DSD (DSF, DSDIFF),
# MKA/WebM audio, raw PCM, and the PCM and ADPCM variants these carry.
decoders=(
  mp1 mp1float mp2 mp2float mp3 mp3float mp3adu mp3adufloat mp3on4 mp3on4float
  aac aac_fixed aac_latm ac3 ac3_fixed eac3 truehd mlp dca
  wmav1 wmav2 wmapro wmalossless wmavoice
  alac als vorbis opus flac speex ape wavpack mpc7 mpc8 tta tak shorten
  dsd_lsbf dsd_msbf dsd_lsbf_planar dsd_msbf_planar dst
  gsm gsm_ms amrnb amrwb
  'pcm_*' 'adpcm_*'
)
demuxers=(
  mp3 wav w64 aac loas ac3 eac3 truehd mlp dts asf xwma mov ogg flac ape wv mpc mpc8
  tta tak shorten aiff caf au dsf iff matroska amr
  'pcm_*'
)
parsers=(mpegaudio aac aac_latm ac3 mlp dca flac vorbis opus tak gsm amr)
join() { local IFS=,; echo "$*"; }
options=(
  --disable-everything --disable-autodetect --disable-programs --disable-doc
  --disable-network --disable-avdevice --disable-avfilter --disable-swscale
  --disable-postproc --disable-debug
  --enable-static --disable-shared --enable-pic
  --enable-avformat --enable-avcodec --enable-swresample
  --enable-protocol=file
  --enable-decoder="$(join "${decoders[@]}")"
  --enable-demuxer="$(join "${demuxers[@]}")"
  --enable-parser="$(join "${parsers[@]}")"
)

# The version whose headers and behaviour the rest of the system has.
version=$(dpkg-query -W -f='${source:Version}' libavcodec-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "libavcodec-dev is not installed: its version picks the source" >&2; exit 1; }
hash=$( { printf '%s\n' "${options[@]}"; uname -m; } | sha256sum | cut -c1-12)
prefix="$cache/ffmpeg/$(echo "$version" | tr ':+~' '___')-$hash"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
(
  cd "$work"
  echo "FFmpeg $version: fetching Debian's source package" >&2
  apt-get source --download-only "ffmpeg=$version" >&2
  dpkg-source --no-check -x ./*.dsc src >&2 # Debian's own patches applied
  cd src
  echo "FFmpeg $version: configuring the audio-only build" >&2
  ./configure --prefix="$prefix" "${options[@]}" > "$work/configure.log" 2>&1 ||
    { tail -20 "$work/configure.log" >&2; exit 1; }
  # A name this version does not know is a mistake in the lists above.
  if grep -q "did not match anything" "$work/configure.log"; then
    grep "did not match anything" "$work/configure.log" >&2
    exit 1
  fi
  echo "FFmpeg $version: building" >&2
  make -j"$(nproc)" > "$work/make.log" 2>&1 || { tail -30 "$work/make.log" >&2; exit 1; }
  make install > /dev/null
)
touch "$prefix/.complete"
echo "FFmpeg $version: built in $(( $(date +%s) - started )) s into $prefix" >&2
echo "$prefix"
