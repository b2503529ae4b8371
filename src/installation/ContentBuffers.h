#pragma once

#include "core/FolderItem.h"

#include <QByteArray>

#include <array>
#include <cstddef>

// The two whole-file contents of one comparison. The buffers are kept from one comparison
// to the next, so that a run over many files does not fault in fresh pages for each; a
// comparison started while another is under way (from an event handled during one of its
// yields) gets buffers of its own. Each buffer starts empty.
class ContentBuffers
{
public:
    ContentBuffers();
    ~ContentBuffers();
    ContentBuffers(const ContentBuffers&) = delete;
    ContentBuffers& operator=(const ContentBuffers&) = delete;

    QByteArray& operator[](size_t index) { return m_buffers[index]; }

private:
    std::array<QByteArray, 2> m_buffers;
};

// Reads the whole file into the buffer, in place; false when it cannot be opened, or when
// it holds more than a PPD can (installation::MaxContent), which `tooLarge` then tells.
// Such a file is never read, so memory stays within that bound whatever the medium holds.
bool readWhole(const framework::FolderItem& item, QByteArray& content, bool* tooLarge = nullptr);
