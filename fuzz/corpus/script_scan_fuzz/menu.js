var base = 'menu/';
DQM_url0 = base + 'a.htm';
img.src = "pics/b.gif";
css = 'url(c.png)';
document.write('<img
src=x.gif>');
