/*
 * Holds the JavaScript texts that run inside a page being parsed, and the functions that append
 * arguments to them to form complete scripts. The guard has to run first: it creates
 * window.__qxState, the object the other scripts share, and without it they return null, false or
 * -1. The walk then stores the page's elements in that object. The login and apply scripts find
 * their elements by index in this stored list, so they need an earlier walk of the same document.
 */
#include "webengine/QXDomScripts.h"

namespace {

// The early return keeps a second run in the same document from replacing the state and its
// recorded addresses. rec makes an address absolute and puts it into st.cap while a capture is on,
// else into st.late; text that forms no valid address is dropped. Hash changes pass unrecorded,
// and st.pass lets one navigation through and is then cleared. window.open returns a dummy window
// whose methods do nothing, so that page code using the result can carry on. The window name is
// kept only during a capture.
const char* const kGuard = R"js(
(function () {
  if (window.__qxState) return;
  var st = { cap: null, target: '', pass: false, late: [], els: [], settled: 0 };
  Object.defineProperty(window, '__qxState', { value: st });
  function rec(u) {
    var abs;
    try { abs = new URL(String(u), document.baseURI).href; } catch (e) { return; }
    (st.cap || st.late).push(abs);
  }
  st.rec = rec;
  if (window.navigation) {
    navigation.addEventListener('navigate', function (e) {
      if (e.hashChange) return;
      // The one navigation the program starts itself (a login form).
      if (st.pass) { st.pass = false; return; }
      rec(e.destination.url);
      if (e.cancelable) e.preventDefault();
    });
  }
  var nop = function () {};
  var doc = { write: nop, writeln: nop, open: nop, close: nop };
  var popup = { closed: false, close: nop, focus: nop, blur: nop, document: doc,
                location: {}, moveTo: nop, resizeTo: nop, print: nop, opener: window };
  window.open = function (u, name) {
    if (u !== undefined && u !== null && String(u) !== '') {
      rec(u);
      if (st.cap && name) st.target = String(name);
    }
    return popup;
  };
})();
)js";

const char* const kWalk = R"js(
(function (analyse, events, login) {
  var st = window.__qxState;
  if (!st) return null;
  var EVENTS = ['onclick', 'onmouseover', 'onmouseenter', 'onmouseout', 'onmousedown',
                'onmouseup', 'onmouseleave', 'onblur', 'onfocus'];
  var els = Array.prototype.slice.call(document.getElementsByTagName('*'));
  st.els = els;
  var out = { title: '', items: [], late: [], login: -1, loginAction: '', scripts: [] };
  var formAction = null, formPosts = 0, formNoText = 0, found = false, untargeted = false;

  function abs(v) {
    try { return new URL(v, document.baseURI).href; } catch (e) { return v; }
  }
  function attr(e, n) { return e.hasAttribute(n) ? e.getAttribute(n) : null; }
  function url(e, n) { var v = attr(e, n); return v === null ? null : abs(v.trim()); }
  function unique(list, v) {
    var lv = v.toLowerCase();
    for (var k = 0; k < list.length; ++k) if (list[k].toLowerCase() === lv) return false;
    list.push(v);
    return true;
  }
  function webLink(v) { return /^(https?|ftp|file):/i.test(v); }
  function pageLinks(list) {
    var a = document.querySelectorAll('a[href],area[href]');
    for (var k = 0; k < a.length; ++k) if (webLink(a[k].href)) unique(list, a[k].href);
    var im = document.images;
    for (var k2 = 0; k2 < im.length; ++k2) if (webLink(im[k2].src)) unique(list, im[k2].src);
  }
  function decode(s) {
    return s.replace(/%([0-9a-fA-F]{2})/g, function (m, h) {
      return String.fromCharCode(parseInt(h, 16));
    });
  }
  // Runs code with capture on; the addresses it tried to open go to list.
  // Returns the last address captured, '' when none.
  function run(code, self, list) {
    var caps = [], before = list.length, ok = true;
    st.cap = caps;
    st.target = '';
    try { (new Function(code)).call(self || window); } catch (x) { ok = false; }
    st.cap = null;
    for (var k = 0; k < caps.length; ++k) unique(list, caps[k]);
    if (caps.length) return caps[caps.length - 1];
    if (ok && list.length === before) pageLinks(list);
    return '';
  }
  function scriptText(v) {
    var s = v.trim();
    var p = s.indexOf('javascript:');
    if (p >= 0) s = s.slice(0, p) + s.slice(p + 11);
    return decode(s);
  }
  function isLoginForm(f) {
    var inputs = f.getElementsByTagName('input');
    for (var k = 0; k < inputs.length; ++k) if (inputs[k].type.toLowerCase() === 'password') return true;
    return false;
  }
  function formHasNoText(f) {
    var inputs = f.getElementsByTagName('input');
    for (var k = 0; k < inputs.length; ++k) if (inputs[k].type.toLowerCase() === 'text') return 0;
    return 1;
  }
  function metaUrl(e) {
    if ((attr(e, 'http-equiv') || '').toLowerCase() !== 'refresh') return attr(e, 'url');
    var m = /url\s*=\s*['"]?([^'"\s;]+)/i.exec(attr(e, 'content') || '');
    return m ? abs(m[1]) : null;
  }

  for (var i = 0; i < els.length; ++i) {
    var e = els[i], tag = e.tagName.toUpperCase(), kind = '', links = [], val = null;
    switch (tag) {
    case 'A': kind = 'A'; val = url(e, 'href'); break;
    case 'IMG': kind = 'IMG'; val = url(e, 'src'); break;
    case 'TABLE': kind = 'TABLE'; val = attr(e, 'background'); break;
    case 'TD': case 'TH': kind = 'TH'; val = attr(e, 'background'); break;
    case 'TITLE': kind = 'TITLE'; out.title = e.text; break;
    case 'FRAME': case 'IFRAME': kind = 'FRAME'; val = url(e, 'src'); break;
    case 'BODY': kind = 'BODY'; val = attr(e, 'background'); break;
    case 'BGSOUND': kind = 'BGSOUND'; val = attr(e, 'src'); break;
    case 'AREA': kind = 'AREA'; val = url(e, 'href'); break;
    case 'OBJECT': kind = 'OBJECT'; val = attr(e, 'code'); break;
    case 'META': kind = 'META'; val = metaUrl(e); break;
    case 'FORM':
      kind = 'FORM';
      formNoText = formHasNoText(e);
      if (login && isLoginForm(e)) { out.login = i; out.loginAction = e.action; }
      if (e.hasAttribute('action')) { formAction = url(e, 'action'); links.push(formAction); }
      formPosts = (attr(e, 'method') || '').toUpperCase() === 'POST' ? 1 : 0;
      break;
    case 'INPUT': kind = 'INPUT'; val = url(e, 'src'); break;
    case 'SELECT':
      if (!formNoText || formAction === null) break;
      kind = 'SELECT';
      var name = encodeURIComponent(e.name || '');
      for (var o = 0; o < e.options.length; ++o) {
        var ov = e.options[o].value;
        if (ov) links.push(formAction + (formPosts ? '?qxpost.' : '?') + name + '=' + encodeURIComponent(ov));
      }
      break;
    case 'LINK': kind = 'LINK'; val = url(e, 'href'); break;
    case 'BASE': kind = 'BASE'; val = url(e, 'href'); break;
    case 'SCRIPT': kind = 'SCRIPT'; val = url(e, 'src'); break;
    }
    var item = { i: i, k: kind, v: '', c: '' };
    if (val !== null) {
      found = true;
      var raw = attr(e, tag === 'OBJECT' ? 'code' : (tag === 'A' || tag === 'AREA' || tag === 'LINK' || tag === 'BASE') ? 'href' : 'src') || '';
      if (/^\s*javascript:/i.test(raw) && analyse) {
        links.push(val);
        item.s = scriptText(raw);
        item.c = run(item.s, window, links);
        item.t = item.c ? st.target : '';
        if (item.c) links.shift();
        if (item.c && !item.t) untargeted = true;
      } else {
        links.push(val);
      }
      item.v = val;
    }
    if (found && events) {
      for (var n = 0; n < EVENTS.length; ++n) {
        var h = attr(e, EVENTS[n]);
        if (h !== null) run(decode(h.trim()), e, links);
      }
    }
    if (links.length || item.v) { item.l = links; out.items.push(item); }
  }
  out.late = st.late.splice(0, st.late.length);
  if (untargeted) {
    for (var q = 0; q < els.length; ++q)
      if (els[q].tagName.toUpperCase() === 'SCRIPT') out.scripts.push(els[q].text);
  }
  return JSON.stringify(out);
})
)js";

// Fills the user field (the input before the first password input, or the
// second input when the password comes first) and the password, and
// submits the form with its navigation let through.
const char* const kSubmitLogin = R"js(
(function (index, user, password) {
  var st = window.__qxState;
  if (!st) return false;
  var f = st.els[index];
  if (!f || f.tagName.toUpperCase() !== 'FORM') return false;
  var els = f.elements, pw = -1;
  for (var i = 0; i < els.length; ++i) {
    if (els[i].tagName.toUpperCase() === 'INPUT' && (els[i].type || '').toLowerCase() === 'password') {
      pw = i;
      break;
    }
  }
  if (pw < 0) return false;
  var u = els[pw === 0 ? 1 : pw - 1];
  if (u && u.tagName.toUpperCase() === 'INPUT') u.value = user;
  els[pw].value = password;
  st.pass = true;
  try {
    HTMLFormElement.prototype.submit.call(f);
  } catch (e) {
    st.pass = false;
    return false;
  }
  return true;
})
)js";

// Each write names an element by its index in the last walk; an index without an element is
// skipped, as is a tag with no entry in PROPS. A SELECT gets the same value on all its options. In
// a META only the address after url= changes: "5; url=a.htm" written with "b.htm" becomes "5;
// url=b.htm". The replacement is a function, so a dollar sign in the new address stays literal.
// outerHTML of the root element leaves out the doctype, which is therefore rebuilt in front of it.
const char* const kApply = R"js(
(function (writes) {
  var st = window.__qxState;
  if (!st) return null;
  var PROPS = { A: 'href', AREA: 'href', LINK: 'href', BASE: 'href', IMG: 'src', FRAME: 'src',
                IFRAME: 'src', BGSOUND: 'src', INPUT: 'src', SCRIPT: 'src', EMBED: 'src',
                BODY: 'background', TABLE: 'background', TD: 'background', TH: 'background',
                OBJECT: 'code' };
  writes.forEach(function (w) {
    var e = st.els[w[0]];
    if (!e) return;
    var tag = e.tagName.toUpperCase();
    if (tag === 'SELECT') {
      for (var k = 0; k < e.options.length; ++k) e.options[k].setAttribute('value', w[1]);
      return;
    }
    if (tag === 'META') {
      var c = e.getAttribute('content') || '';
      e.setAttribute('content', c.replace(/(url\s*=\s*['"]?)[^'"\s;]+/i, function (m, p) { return p + w[1]; }));
      return;
    }
    var p = PROPS[tag];
    if (!p) return;
    e.setAttribute(p, w[1]);
    if (tag === 'A' && w[2]) e.setAttribute('target', w[2]);
  });
  var dt = document.doctype, head = '';
  if (dt) {
    head = '<!DOCTYPE ' + dt.name + (dt.publicId ? ' PUBLIC "' + dt.publicId + '"' : '') +
           (dt.systemId ? (dt.publicId ? '' : ' SYSTEM') + ' "' + dt.systemId + '"' : '') + '>\n';
  }
  return JSON.stringify({ charset: document.characterSet,
                          html: head + document.documentElement.outerHTML });
})
)js";

// Returns the count as it was before this call's own timers run: a first call gives 0, and a later
// one gives 1 once the nested timers have fired. The inner timer is queued only when the outer one
// runs, which gives zero-delay timers started by the page's earlier timers a turn as well. Each
// call queues another bump, so compare with the earlier number, not with a fixed one.
const char* const kSettle = R"js(
(function () {
  var st = window.__qxState;
  if (!st) return -1;
  setTimeout(function () { setTimeout(function () { st.settled++; }, 0); }, 0);
  return st.settled;
})()
)js";

} // namespace

const QString& QXGuardScript()
{
    // Converted on the first call and kept, so the returned reference stays valid for later
    // callers.
    static const QString s = QString::fromUtf8(kGuard);
    return s;
}

QString QXWalkScript(bool analyse, bool events, bool login)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // arg works on the short argument list alone, so percent signs in the walk's text cannot be
    // taken for placeholders. With analyse and login set, the script ends in "(true, false,
    // true)".
    return QString::fromUtf8(kWalk) + QStringLiteral("(%1, %2, %3)").arg(flag(analyse), flag(events), flag(login));
}

QString QXSubmitLoginScript(const QString& argumentsJson)
{
    // apply spreads the array over the function's three parameters: [4,"u","p"] arrives as index
    // 4, user "u" and password "p". The JSON becomes part of the script's source and must be well
    // formed.
    return QString::fromUtf8(kSubmitLogin) + QStringLiteral(".apply(null, ") + argumentsJson + QLatin1Char(')');
}

QString QXApplyScript(const QString& writesJson)
{
    // Here the array is passed whole, as the one parameter: [[3,"b.htm",""]] rewrites element 3
    // and leaves its target alone. An empty array changes nothing and still returns the HTML.
    return QString::fromUtf8(kApply) + QLatin1Char('(') + writesJson + QLatin1Char(')');
}

const QString& QXSettleScript()
{
    static const QString s = QString::fromUtf8(kSettle);
    return s;
}
