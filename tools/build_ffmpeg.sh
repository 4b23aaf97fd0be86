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
# build tree beside it, a later set-up) print the prefix at once
# (tools/own_build.sh, shared with build_sdl.sh).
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

# A name this version does not know is a mistake in the lists above.
check_configure() {
  if grep -q "did not match anything" "$1"; then
    grep "did not match anything" "$1" >&2
    return 1
  fi
}

source "$(dirname "${BASH_SOURCE[0]}")/own_build.sh"
own_build "$cache" FFmpeg libavcodec-dev ffmpeg ffmpeg "${options[@]}"
