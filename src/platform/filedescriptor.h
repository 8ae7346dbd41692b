#pragma once
// An owned POSIX file descriptor, closed when the owner goes.

#include <unistd.h>
#include <utility>

namespace pellmara {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return descriptor_; }
    // Closes now, so that an error of the close (a late write failure on some file systems) is seen.
    bool Close() { return ::close(std::exchange(descriptor_, -1)) == 0; }
    // Gives the descriptor up to the caller, who closes it.
    int Release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

} // namespace pellmara
