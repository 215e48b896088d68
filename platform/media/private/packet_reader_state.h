// The inside of a PacketReader, for the writer that copies its packets.
#pragma once

#include "platform/media/packet_reader.h"
#include "platform/media/private/av_handles.h"

namespace quarrix {

struct PacketReader::State {
    av::Input input;
    int streamIndex = 0;
    av::Packet packet = av::makePacket();  // the current packet; empty before next()
    double summedLength = 0;    // seconds, of the packets read so far
    bool hasAllLengths = true;  // every packet so far stated its length
    av::Codec checker;          // decodes every packet when the copy is checked
    av::Frame checked;
    bool hasCleanFrame = false;  // the checker has decoded a whole picture or sound frame

    const AVStream& stream() const { return *input->streams[streamIndex]; }
};

}  // namespace quarrix
