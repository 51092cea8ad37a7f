Creator "networkx.write_gml, trimmed by hand"
graph [
  name "Les Miserables, first chapter"
  node [
    id 0
    label "Myriel"
  ]
  node [
    id 1
    label "Napoleon"
  ]
  node [
    id 2
    label "MlleBaptistine"
  ]
  node [
    id 3
    label "MmeMagloire"
  ]
  node [
    id 4
    label "CountessDeLo"
  ]
  node [
    id 5
    label "Geborand"
  ]
  node [
    id 6
    label "Champtercier"
  ]
  node [
    id 7
    label "Valjean"
  ]
  edge [
    source 1
    target 0
    value 1
  ]
  edge [
    source 2
    target 0
    value 8
  ]
  edge [
    source 3
    target 0
    value 10
  ]
  edge [
    source 3
    target 2
    value 6
  ]
  edge [
    source 4
    target 0
    value 1
  ]
  edge [
    source 5
    target 0
    value 1
  ]
  edge [
    source 6
    target 0
    value 1
  ]
]
