[playlist]
File1="x/one.mp3"
Title1=one
File2==two.mp3
