#!/usr/bin/env bash
# Makes the audio files the tests play, in the folder given: one short tone per
# supported format, tones with known content, and damaged files.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -v error -y "$@"; }
tone() { # seconds frequency -> a stereo tone on standard input's lavfi
  echo "sine=frequency=$2:duration=$1:sample_rate=44100"
}

# One 3-second 440 Hz stereo tone per format.
src=(-f lavfi -i "$(tone 3 440)" -ac 2 -ar 44100)
ff "${src[@]}" -c:a pcm_s16le tone.wav
ff "${src[@]}" -c:a libmp3lame -b:a 128k tone.mp3
ff "${src[@]}" -c:a aac -b:a 128k -f adts tone.aac
ff "${src[@]}" -c:a ac3 -b:a 192k tone.ac3
ff "${src[@]}" -c:a wmav2 -b:a 128k tone.wma
ff "${src[@]}" -c:a aac -b:a 128k tone.m4a
ff "${src[@]}" -c:a libvorbis -q:a 4 tone.ogg
# Whatever else the player's FFmpeg decodes, each in a container it reads.
ff "${src[@]}" -c:a flac tone.flac
ff "${src[@]}" -c:a mp2 tone.mp2
ff "${src[@]}" -c:a eac3 tone.eac3
ff "${src[@]}" -c:a dca -strict -2 -f dts tone.dts
ff "${src[@]}" -c:a wmav1 tone_wmav1.wma
ff "${src[@]}" -c:a alac tone_alac.m4a
ff "${src[@]}" -c:a libopus -ar 48000 tone.opus
ff "${src[@]}" -c:a flac -f ogg tone_flac.oga
ff "${src[@]}" -c:a libspeex -ac 1 -ar 16000 tone.spx
ff "${src[@]}" -c:a tta tone.tta
ff "${src[@]}" -c:a wavpack tone.wv
ff "${src[@]}" -c:a pcm_s16be tone.aiff
ff "${src[@]}" -c:a alac tone_alac.caf
ff "${src[@]}" -c:a pcm_s16be tone.au
ff "${src[@]}" -c:a pcm_s16le tone.w64
ff "${src[@]}" -c:a libvorbis tone.mka
ff "${src[@]}" -c:a libopus -ar 48000 tone.webm
ff "${src[@]}" -c:a truehd -strict -2 tone_truehd.mka
ff "${src[@]}" -c:a adpcm_ms tone_adpcm_ms.wav
ff "${src[@]}" -c:a adpcm_ima_wav tone_adpcm_ima.wav
ff "${src[@]}" -c:a pcm_f32le tone_f32.wav
ff "${src[@]}" -c:a pcm_s24le tone_s24.wav
ff "${src[@]}" -c:a pcm_mulaw tone_mulaw.wav
ff "${src[@]}" -c:a libgsm_ms -ac 1 -ar 8000 tone_gsm.wav
# A file at another rate and in mono, converted on the way.
ff -f lavfi -i "$(tone 3 440)" -ac 1 -ar 22050 -c:a pcm_s16le tone_mono22k.wav

# A FLAC written to a pipe: nothing in it tells its length.
ff "${src[@]}" -c:a flac -f flac - > no_length.flac

# Tones with known content, made with sox.
sox -D -n -r 44100 -c 2 -b 16 sine1k.wav synth 2 sine 1000 vol 0.99
sox -D -n -r 44100 -c 2 -b 16 silence.wav trim 0 1
sox -D -n -r 44100 -c 2 -b 16 tone10.wav synth 10 sine 440 vol 0.5
sox -D -n -r 44100 -c 2 -b 16 short.wav synth 0.5 sine 440 vol 0.5

# ReplayGain in each kind of tag, over a square wave of 8192 (a quarter of
# full scale), 100 frames each way.
square='aevalsrc=if(lt(mod(n\,200)\,100)\,0.25\,-0.25)|if(lt(mod(n\,200)\,100)\,0.25\,-0.25):s=44100:d=1'
rg() { ff -f lavfi -i "$square" "$@"; }
rg -c:a flac -metadata REPLAYGAIN_TRACK_GAIN="+12.00 dB" -metadata REPLAYGAIN_TRACK_PEAK=0.5 rg.flac
# The same tags over a square of 0.9 of full scale: raised 2 times, it goes
# past full scale unless a lower volume brings it back.
loud='aevalsrc=if(lt(mod(n\,200)\,100)\,29491/32768\,-29491/32768)|if(lt(mod(n\,200)\,100)\,29491/32768\,-29491/32768):s=44100:d=1'
ff -f lavfi -i "$loud" -c:a flac -metadata REPLAYGAIN_TRACK_GAIN="+12.00 dB" \
   -metadata REPLAYGAIN_TRACK_PEAK=0.5 rg_loud.flac
rg -c:a libmp3lame -metadata REPLAYGAIN_TRACK_GAIN="-3.5 dB" \
   -metadata REPLAYGAIN_ALBUM_GAIN="-5.25 dB" -metadata REPLAYGAIN_ALBUM_PEAK=0.9 rg.mp3
rg -c:a libvorbis -metadata REPLAYGAIN_TRACK_GAIN="-2 dB" rg.ogg
rg -c:a aac -movflags use_metadata_tags -metadata replaygain_track_gain="-4.0 dB" \
   -metadata replaygain_track_peak="0.7" rg.m4a
rg -c:a wavpack -metadata REPLAYGAIN_TRACK_GAIN="1,5 dB" -metadata REPLAYGAIN_ALBUM_GAIN="loud" rg.wv

# Three 2-second pieces of one 441 Hz tone (exactly 100 frames a period, so
# each piece starts where a period starts and they join in any order), in
# each format that trims its encoder's delay and padding; the middle one
# also at 48 kHz.
sox -D -n -r 44100 -c 2 -b 16 gapless_whole.wav synth 6 sine 441 vol 0.5
for i in 0 1 2; do
  sox gapless_whole.wav gap$i.wav trim $((i * 2)) 2
  ff -i gap$i.wav -c:a flac gap$i.flac
  ff -i gap$i.wav -c:a libmp3lame -b:a 192k gap$i.mp3
  ff -i gap$i.wav -c:a libvorbis -q:a 5 gap$i.ogg
  ff -i gap$i.wav -c:a libopus -b:a 128k gap$i.opus
  ff -i gap$i.wav -c:a aac -b:a 192k gap$i.m4a
done
sox -D -n -r 48000 -c 2 -b 16 gap1_48k.wav synth 2 sine 441 vol 0.5
ff -i gap1_48k.wav -c:a flac gap1_48k.flac
rm gapless_whole.wav gap1_48k.wav

# A track long enough to seek in.
ff -f lavfi -i "$(tone 200 330)" -ac 2 -ar 44100 -c:a libmp3lame -b:a 32k long200.mp3

# Tagged tracks (1 s): ID3v2 with a cover, the same cover in MP4, Vorbis
# comments, old ID3v1 tags in GB18030 and GBK, a Vorbis comment in GBK bytes
# (not UTF-8), and a Latin-1 ID3v1 tag that must stay Latin-1.
tag=(-metadata title="Song Title" -metadata artist="Some Artist" -metadata album="An Album"
     -metadata album_artist="Album People" -metadata track="3/12" -metadata genre="Jazz")
ff -f lavfi -i color=c=red:s=8x8 -frames:v 1 cover.png
ff -f lavfi -i "$(tone 1 440)" -i cover.png -map 0 -map 1 -c:a libmp3lame -c:v copy \
   -id3v2_version 3 -disposition:v attached_pic "${tag[@]}" tagged_id3v2.mp3
ff -f lavfi -i "$(tone 1 440)" -i cover.png -map 0 -map 1 -c:a aac -c:v copy \
   -disposition:v attached_pic "${tag[@]}" tagged.m4a
ff -f lavfi -i "$(tone 1 440)" -c:a libvorbis -metadata title="歌名" -metadata artist="歌手" \
   -metadata album="专辑" -metadata track=7 tagged_vorbis.ogg
ff -f lavfi -i "$(tone 1 440)" -c:a libmp3lame -id3v2_version 0 -write_xing 0 untagged.mp3
id3v1() { # title artist album, in the bytes to store, each padded to 30
  printf 'TAG'
  for field in "$1" "$2" "$3"; do
    printf '%s' "$field"; head -c $((30 - $(printf '%s' "$field" | wc -c))) /dev/zero
  done
  printf '2001'; head -c 28 /dev/zero; printf '\x00\x05\xff'
}
gb() { printf '%s' "$1" | iconv -f UTF-8 -t GB18030; }
{ cat untagged.mp3; id3v1 "$(gb 月亮代表我的心)" "$(gb 邓丽君)" "$(gb 精选)"; } > tagged_id3v1_gb.mp3
{ cat untagged.mp3; id3v1 "$(printf 'Caf\xe9')" "$(printf 'Mot\xf6rhead')" "Ace"; } > tagged_id3v1_latin1.mp3
ff -f lavfi -i "$(tone 1 440)" -c:a libvorbis -metadata title="$(gb 甜蜜蜜)" tagged_vorbis_gbk.ogg
# Traditional characters in GBK bytes, whose second bytes may be ASCII letters.
{ cat untagged.mp3; id3v1 "$(gb 張學友)" "$(gb 劉德華)" "$(gb 鄧麗君)"; } > tagged_id3v1_gbk.mp3
# A tagged file whose name is not UTF-8: "歌.ogg" with the name in GBK bytes.
cp tagged_vorbis.ogg "$(printf '\xb8\xe8.ogg')"

# Damaged files.
: > empty.mp3
head -c 40 tone.wav > cut_header.wav
head -c 100 tone.mp3 > cut_header.mp3
head -c 1000 tone.m4a > cut_header.m4a
head -c 30 tone.ogg > cut_header.ogg
size=$(stat -c %s tone10.wav)
head -c $((size / 2)) tone10.wav > cut_middle.wav   # header still says 10 s
size=$(stat -c %s tone.mp3)
head -c $((size / 2)) tone.mp3 > cut_middle.mp3
# A sound WAV around a codec that cannot start: IMA ADPCM of 7 bits a sample.
{ printf 'RIFF\xc4\x0f\x00\x00WAVEfmt \x10\x00\x00\x00\x11\x00\x02\x00'
  printf 'D\xac\x00\x00\x00\x10\xb1\x02\x00\x04\x07\x00data\xa0\x0f\x00\x00'
  head -c 4000 /dev/zero; } > bad_codec.wav
cp tone.wav unreadable.wav && chmod 000 unreadable.wav
mkdir -p folder.mp3
echo "fixtures ready in $out"
