// Failed writes that file modes cannot make for the superuser (CI runs as root, which writes into
// read-only folders): a full or read-only file system mounted where only the test sees it. The mounts are
// made in a private mount namespace, either by a forked child (enterPrivateMountNamespace) or by a test of
// the program run again in a child process that has one (runTestInChild).
#pragma once

#include <string>
#include <utility>

namespace test_support {

// Gives the calling process a mount namespace of its own, so that what it mounts nobody else sees.
// False, with the reason printed, where it may not have one (no CAP_SYS_ADMIN, a container that forbids
// it, or a chroot, whose root is no mount point whose propagation could be changed).
bool enterPrivateMountNamespace();

// Why a test cannot have private mounts here ("" when it can): tried once per process, in a child that
// enters a mount namespace of its own and mounts a tmpfs in it. A test that needs them skips with this.
const std::string& privateMountsUnavailable();

// In a private mount namespace: an empty tmpfs at `folder` ("size=16k" and the like in `options`).
bool mountTmpfs(const std::string& folder, const std::string& options);
// In a private mount namespace: `folder` becomes a read-only view of itself.
bool mountReadOnly(const std::string& folder);

// Takes away every mount at `folder` when it goes, so that a test's temporary folder can be removed.
class MountsAt {
public:
    explicit MountsAt(std::string folder) : m_folder(std::move(folder)) {}
    ~MountsAt();
    MountsAt(const MountsAt&) = delete;
    MountsAt& operator=(const MountsAt&) = delete;

private:
    std::string m_folder;
};

enum class ChildMounts { Shared, Private };

// Runs the test `test` ("Suite.Case") of this program again in a child process, with the environment
// variable `variable` set to `value` (by which the test knows it is the child) and without the parent's
// sharding. With ChildMounts::Private the child has a private mount namespace. Returns false when it
// cannot have one (privateMountsUnavailable() says why: the caller skips with it); true otherwise, with a
// failure showing the child's output added unless the child's test passed.
bool runTestInChild(const std::string& test, const std::string& variable, const std::string& value,
                    ChildMounts mounts);

} // namespace test_support
