// permo-record: the record writer. The only program that adds drill records
// to the class record store; installed setgid to the teachers' group, so that
// a child's drill may add records to a store the child cannot read or change.
//
//   permo-record deliver      records from stdin, one JSON object a line
//   permo-record class-list   the class list on stdout, one JSON object a line
//
// The store is never named on the command line (a password there would show
// in the process list). See config.h for where it comes from.
#include "permo-record/config.h"
#include "permo-record/deliver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permo::record;

namespace {

int fail(const Failure &f)
{
    std::fprintf(stderr, "permo-record: %s\n", f.message.c_str());
    return f.exitCode;
}

// Standard descriptors closed by whoever started us would be taken by the
// store's files, and our output would land in them.
void openStandardDescriptors()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd)
                std::_Exit(kExitUsage);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Running for another group (or user): whoever started us chose the
    // environment, and libpq (PG*) or SQLite would read it.
    const bool elevated = ::getegid() != ::getgid() || ::geteuid() != ::getuid();
    if (elevated)
        ::clearenv();
    openStandardDescriptors();
    // The store's files stay the group's: 0660, nothing for others.
    ::umask(007);

    const char *command = argc == 2 ? argv[1] : "";
    const bool deliverRecords = std::strcmp(command, "deliver") == 0;
    if (!deliverRecords && std::strcmp(command, "class-list") != 0) {
        std::fprintf(stderr, "使い方: permo-record deliver（きろくを標準入力から）"
                             "| permo-record class-list\n");
        return kExitUsage;
    }

    const StoreChoice choice = chooseStore(elevated);
    const StoreAddress address = parseStoreUrl(choice.url);
    if (!address.error.empty())
        return fail({kExitUsage, address.error});

    Failure failure;
    std::unique_ptr<Sink> sink;
    if (address.engine == StoreAddress::Engine::SQLite) {
        sink = openSqlite(address.path, failure);
    } else {
        // The secret is read; the server needs nothing of the group.
        if (elevated) {
            const gid_t gid = ::getgid();
            if (::setresgid(gid, gid, gid) != 0)
                return fail({kExitUsage, "権限を戻せません。"});
        }
        sink = openPostgres(address.url, choice.password, failure);
    }
    if (!sink)
        return fail(failure);

    if (!deliverRecords) {
        failure = printClassList(*sink, stdout);
        return failure ? fail(failure) : kExitDone;
    }
    LineReader input(STDIN_FILENO);
    const Delivered d = deliver(input, *sink, stdout);
    return d.failure ? fail(d.failure) : kExitDone;
}
