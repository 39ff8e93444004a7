// Highlights every occurrence of a text in the page and counts them.
// Defines MyApp_HighlightAllOccurencesOfString(text), MyApp_RemoveAllHighlights()
// and the count MyApp_SearchResultCount.

var MyApp_SearchResultCount = 0;

function MyApp_HighlightInNode(node, needle) {
  if (node.nodeType === 3) {
    var text = node.nodeValue;
    var lower = text.toLowerCase();
    var index = lower.indexOf(needle);
    if (index < 0) return;
    var parent = node.parentNode;
    var rest = node;
    while (index >= 0) {
      var match = rest.splitText(index);
      rest = match.splitText(needle.length);
      var span = document.createElement("span");
      span.className = "MyAppHighlight";
      span.style.backgroundColor = "yellow";
      span.style.color = "black";
      span.appendChild(match.cloneNode(true));
      parent.replaceChild(span, match);
      MyApp_SearchResultCount++;
      index = rest.nodeValue.toLowerCase().indexOf(needle);
    }
  } else if (node.nodeType === 1 && node.style.display !== "none" &&
             node.nodeName.toLowerCase() !== "script" && node.nodeName.toLowerCase() !== "style") {
    for (var i = node.childNodes.length - 1; i >= 0; i--) {
      MyApp_HighlightInNode(node.childNodes[i], needle);
    }
  }
}

function MyApp_HighlightAllOccurencesOfString(text) {
  MyApp_RemoveAllHighlights();
  if (!text) return;
  MyApp_HighlightInNode(document.body, String(text).toLowerCase());
}

function MyApp_RemoveAllHighlights() {
  MyApp_SearchResultCount = 0;
  var spans = document.querySelectorAll("span.MyAppHighlight");
  for (var i = 0; i < spans.length; i++) {
    var span = spans[i];
    var parent = span.parentNode;
    parent.replaceChild(document.createTextNode(span.textContent), span);
    parent.normalize();
  }
}
