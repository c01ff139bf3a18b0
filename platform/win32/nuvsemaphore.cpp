// Counting semaphores on the Windows semaphore object, which keeps the maximum count itself.
#include "platform/nuvsemaphore.h"

#include <windows.h>

#include <new>

namespace {

HANDLE& Handle(NuvSemaphore* semaphore) {
  return *std::launder(reinterpret_cast<HANDLE*>(semaphore->body));
}

}  // namespace

int NuvSemaphoreCreate(NuvSemaphore* semaphore, uint32_t initial, uint32_t maximum) {
  if (maximum == 0 || initial > maximum || maximum > 0x7FFFFFFFu) return 0;
  HANDLE handle =
      CreateSemaphoreA(nullptr, static_cast<LONG>(initial), static_cast<LONG>(maximum), nullptr);
  if (!handle) return 0;
  new (semaphore->body) HANDLE(handle);
  semaphore->made = 1;
  return 1;
}

void NuvSemaphoreDestroy(NuvSemaphore* semaphore) {
  if (!semaphore->made) return;
  CloseHandle(Handle(semaphore));
  semaphore->made = 0;
}

int NuvSemaphoreRelease(NuvSemaphore* semaphore, uint32_t count) {
  // Refused, with the count unchanged, when it would pass the maximum.
  if (count == 0 || count > 0x7FFFFFFFu) return count == 0;
  return ReleaseSemaphore(Handle(semaphore), static_cast<LONG>(count), nullptr) ? 1 : 0;
}

int NuvSemaphoreWait(NuvSemaphore* semaphore, uint32_t milliseconds) {
  return WaitForSingleObject(Handle(semaphore), milliseconds) == WAIT_OBJECT_0;
}
