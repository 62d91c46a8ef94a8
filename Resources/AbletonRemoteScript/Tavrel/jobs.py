# Live's object model may be touched only on Live's main thread. The bridge's
# threads hand each request over as a Job; the surface runs the queue from
# update_display, which Live calls on its main thread several times a second.
import collections
import threading
import time
import types

from .arguments import CommandError

# Time spent on queued jobs in one call, so that Live stays responsive.
BUDGET_SECONDS = 0.03


class Job(object):
    def __init__(self, op, arguments):
        self.op = op
        self.arguments = arguments
        self.result = None
        self.error = None
        self._state = 'waiting'
        self._lock = threading.Lock()
        self._done = threading.Event()

    def start(self):
        with self._lock:
            if self._state != 'waiting':
                return False
            self._state = 'running'
            return True

    def finish(self, result=None, error=None):
        with self._lock:
            self.result = result
            self.error = error
            self._state = 'done'
        self._done.set()

    def cancel(self):
        """A job not yet started is dropped; a running one finishes unheard."""
        with self._lock:
            if self._state == 'waiting':
                self._state = 'cancelled'

    def wait(self, timeout):
        return self._done.wait(timeout)


class MainThreadJobs(object):
    """perform(op, arguments) gives a result, or a generator for work that
    must wait for Live between steps: each bare yield waits one call of run()
    and the generator's return value is the result."""

    def __init__(self, perform, log):
        self._perform = perform
        self._log = log
        self._queue = collections.deque()
        self._lock = threading.Lock()
        self._current = None

    def submit(self, job):
        with self._lock:
            self._queue.append(job)

    def run(self, budget=BUDGET_SECONDS):
        deadline = time.monotonic() + budget
        while True:
            if self._current is not None:
                self._step()
                if self._current is not None:
                    return
            with self._lock:
                job = self._queue.popleft() if self._queue else None
            if job is None:
                return
            if not job.start():
                continue
            try:
                outcome = self._perform(job.op, job.arguments)
            except Exception as error:
                self._fail(job, error)
                continue
            if isinstance(outcome, types.GeneratorType):
                self._current = (job, outcome)
                continue
            job.finish(result=outcome)
            if time.monotonic() >= deadline:
                return

    def fail_all(self, text):
        with self._lock:
            waiting = list(self._queue)
            self._queue.clear()
        for job in waiting:
            if job.start():
                job.finish(error=text)
        if self._current is not None:
            job, generator = self._current
            self._current = None
            generator.close()
            job.finish(error=text)

    def _step(self):
        job, generator = self._current
        try:
            next(generator)
        except StopIteration as stop:
            self._current = None
            job.finish(result=stop.value)
        except Exception as error:
            self._current = None
            self._fail(job, error)

    def _fail(self, job, error):
        if isinstance(error, CommandError):
            job.finish(error=error.text)
            return
        self._log('%s failed: %r' % (job.op, error))
        job.finish(error='Live could not do “%s”: %s' % (job.op, error))
