// Shared by the shell's test pages: posts what a page saw to the fake server.
function shellReport(name, value) {
  return fetch('/__report/' + name, { method: 'POST', body: JSON.stringify(value) });
}

// The outcome of one command call: {ok: value} or {err: text}.
function shellOutcome(command, args) {
  return window.__WEBAPP__.core.invoke(command, args).then(
    function (value) { return { ok: value }; },
    function (error) { return { err: String(error) }; });
}

// Waits until the test lets the page go on: the test scripts a reply for /go/NAME.
async function shellWaitFor(name) {
  for (;;) {
    var reply = await fetch('/go/' + name, { cache: 'no-store' });
    if (reply.ok) {
      return;
    }
    await new Promise(function (done) { setTimeout(done, 100); });
  }
}

// Reports what `action` gave under NAME, then waits until the test lets the page go on.
async function shellStep(name, action) {
  await shellReport(name, await action());
  await shellWaitFor(name);
}
