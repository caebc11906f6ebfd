// Ogg Vorbis from generated samples, encoded in memory with libvorbisenc: the town's sounds
// at build time and the audio tests' fixtures are made by this one encoder. Header only, so
// that every program linking the encoder library can use it; the audio library itself only
// decodes. A fixed stream serial number keeps the bytes the same on every run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace Vorn {

// signal(channel, frame) gives a sample in -1..1.
inline std::vector<uint8_t> EncodeOggVorbis(int numChannels, long rate, long numFrames,
                                            const std::function<float(int, long)>& signal,
                                            float quality = 0.4f)
{
    std::vector<uint8_t> bytes;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, numChannels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return bytes;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    auto putPage = [&bytes](const ogg_page& p) {
        bytes.insert(bytes.end(), p.header, p.header + p.header_len);
        bytes.insert(bytes.end(), p.body, p.body + p.body_len);
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0)
        putPage(page);

    const long chunk = 1024;
    long done = 0;
    bool ended = false;
    while (!ended) {
        long frames = std::min(chunk, numFrames - done);
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(frames));
            for (int c = 0; c < numChannels; ++c)
                for (long i = 0; i < frames; ++i)
                    buffer[c][i] = signal(c, done + i);
            vorbis_analysis_wrote(&dsp, int(frames));
            done += frames;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    putPage(page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

} // namespace Vorn
