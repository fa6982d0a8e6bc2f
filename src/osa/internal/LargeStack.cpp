#include "osa/internal/LargeStack.h"

#include "osa/internal/StackLimit.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define LUMAREL_OSA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMAREL_OSA_ASAN 1
#endif
#endif

namespace lumarel::osa::internal {

#ifndef LUMAREL_OSA_ASAN
namespace {

struct Switch
{
    const std::function<void()>* work = nullptr;
    std::exception_ptr error;
    ucontext_t caller {};
    ucontext_t callee {};
    char* stack = nullptr;
    std::size_t size = 0;
    void* own = nullptr; // the mapping made for this run alone, with its guard page
};

thread_local Switch* t_switch = nullptr;

// A thread's stack, kept mapped from run to run: mapping one, and touching its first pages afresh, costs
// more than a short script's whole run. Only its top stays backed between runs.
class KeptStack
{
public:
    ~KeptStack()
    {
        if (m_memory)
            munmap(m_memory, m_bytes + m_page);
    }

    // The stack of `bytes` (a whole number of pages) above a guard page, or null when it is in use (a run
    // within a run) or of another size: then the caller maps one of its own.
    char* take(std::size_t bytes, std::size_t page)
    {
        if (m_inUse || (m_memory && m_bytes != bytes))
            return nullptr;
        if (!m_memory) {
            void* memory = mapStack(bytes, page);
            if (!memory)
                return nullptr;
            m_memory = memory;
            m_bytes = bytes;
            m_page = page;
        }
        m_inUse = true;
        return static_cast<char*>(m_memory) + m_page;
    }

    // After a run: what a deep one touched below the kept top is given back.
    void giveBack()
    {
        m_inUse = false;
        if (m_bytes > keptBytes)
            madvise(static_cast<char*>(m_memory) + m_page, m_bytes - keptBytes, MADV_DONTNEED);
    }

    // Reserved, not committed: only the pages the work touches are ever backed. The lowest page stays
    // inaccessible, so running past the end faults instead of writing over another mapping.
    static void* mapStack(std::size_t bytes, std::size_t page)
    {
        void* memory = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return nullptr;
        mprotect(memory, page, PROT_NONE);
        return memory;
    }

private:
    static constexpr std::size_t keptBytes = std::size_t(1) << 20;
    void* m_memory = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_page = 0;
    bool m_inUse = false;
};

thread_local KeptStack t_kept;

void enter()
{
    Switch& s = *t_switch;
    {
        // The floor of this stack, not the thread's, while the work runs here.
        const StackFloorOverride floor(reinterpret_cast<std::uintptr_t>(s.stack), s.size);
        try {
            (*s.work)();
        } catch (...) {
            s.error = std::current_exception();
        }
    }
    // Returning resumes `uc_link`: the caller.
}

} // namespace
#endif

void runOnLargeStack(std::size_t bytes, const std::function<void()>& work)
{
#ifdef LUMAREL_OSA_ASAN
    // AddressSanitizer warns on every switch of stacks and cannot clean up after an exception thrown on a
    // stack over 64 MiB (false reports follow): sanitizer builds run on the thread's own stack, which the
    // sanitizer script makes 64 MiB. The stack check still bounds every walk.
    (void)bytes;
    work();
#else
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    Switch s;
    s.work = &work;
    s.size = (bytes + page - 1) / page * page;
    s.stack = t_kept.take(s.size, page);
    if (!s.stack) {
        s.own = KeptStack::mapStack(s.size, page);
        if (!s.own)
            throw std::bad_alloc();
        s.stack = static_cast<char*>(s.own) + page;
    }
    Switch* const outer = std::exchange(t_switch, &s);
    getcontext(&s.callee);
    s.callee.uc_stack.ss_sp = s.stack;
    s.callee.uc_stack.ss_size = s.size;
    s.callee.uc_link = &s.caller;
    makecontext(&s.callee, enter, 0);
    swapcontext(&s.caller, &s.callee);
    t_switch = outer;
    if (s.own)
        munmap(s.own, s.size + page);
    else
        t_kept.giveBack();
    if (s.error)
        std::rethrow_exception(s.error);
#endif
}

} // namespace lumarel::osa::internal
